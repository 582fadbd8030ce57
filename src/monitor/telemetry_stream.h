#pragma once

#include "link/exchange_port.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <functional>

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
    // The characters still missing from the frame begun, 1 to kFrameSize: a read of this
    // many ends as soon as the frame is whole.
    int wanted() const { return kFrameSize - int(m_pending.size()); }

private:
    QByteArray m_pending;
    qint64 m_skipped = 0;
};

// Follows the board's telemetry for a reader that takes everything it sends (vantrelctl's
// monitor): each read asks for no more than the frame begun still needs, so that it ends when
// the frame's last character arrives, and every frame carries that moment (within a few
// milliseconds), not the time of a longer read. Goes on while goOn() says so; a failure of the
// port is raised as AppError. bytesTaken counts every byte taken, frames or not.
struct TimedFrame {
    TelemetryFrameCutter::Frame frame;
    QDateTime arrived; // local time, milliseconds
};
void followTelemetry(ExchangePort& port, const std::function<bool()>& goOn,
                     const std::function<void(const TimedFrame&)>& onFrame, qint64& bytesTaken);
