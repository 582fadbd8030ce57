#pragma once

#include "link/exchange_port.h"

#include <QByteArray>
#include <QList>

// The board sends its telemetry unasked; the window takes what is there, four characters at
// most, so that its tick never waits long on a quiet board.
inline constexpr int kTelemetryReadChars = 4;
QByteArray readTelemetry(ExchangePort& port);

// Cuts a continuous stream of telemetry into the board's frames, for a reader that takes
// everything the board sends (unlike the window, whose reads are aligned to nothing). Both
// frames are four bytes: "H", frequency high, frequency low, current (an H frame); and "E",
// two status characters, "!" (a status frame). Bytes that start neither are skipped one by
// one until the stream is in step again.
class TelemetryFrameCutter {
public:
    enum class Kind { H, Status };
    struct Frame {
        Kind kind;
        QByteArray bytes; // the four bytes of the frame
    };

    static constexpr int kFrameSize = 4;

    // Takes the next bytes of the stream and returns the frames they complete.
    QList<Frame> append(const QByteArray& bytes);
    // Bytes that fitted no frame so far.
    qint64 skippedBytes() const { return m_skipped; }

private:
    QByteArray m_pending;
    qint64 m_skipped = 0;
};
