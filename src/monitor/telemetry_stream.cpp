/*
 * Reads the board's telemetry, either in one short read or in a loop that passes each read through
 * a cutter and hands on the whole frames. The cutter holds the bytes of an unfinished frame
 * between reads, and their number sets the size of the next read.
 */
#include "monitor/telemetry_stream.h"

QByteArray readTelemetry(ExchangePort& port) {
    return port.read(kTelemetryReadChars);
}

QList<TelemetryFrameCutter::Frame> TelemetryFrameCutter::append(const QByteArray& bytes) {
    m_pending += bytes;
    QList<Frame> frames;
    qsizetype at = 0;
    while (m_pending.size() - at >= kFrameSize) {
        const char first = m_pending.at(at);
        if (first == 'H') {
            frames.append({Kind::H, m_pending.mid(at, kFrameSize)});
            at += kFrameSize;
        } else if (first == 'E' && m_pending.at(at + 3) == '!') {
            frames.append({Kind::Status, m_pending.mid(at, kFrameSize)});
            at += kFrameSize;
        } else {
            ++m_skipped;
            ++at;
        }
    }
    // At most three bytes stay behind, so wanted() never falls to 0.
    m_pending.remove(0, at);
    return frames;
}

void followTelemetry(ExchangePort& port, const std::function<bool()>& goOn,
                     const std::function<void(const TimedFrame&)>& onFrame, qint64& bytesTaken) {
    TelemetryFrameCutter cutter;
    while (goOn()) {
        const QByteArray chunk = port.read(cutter.wanted());
        // A quiet board leads back to goOn(), so the loop can still end.
        if (chunk.isEmpty())
            continue;
        const QDateTime arrived = QDateTime::currentDateTime();
        bytesTaken += chunk.size();
        for (const TelemetryFrameCutter::Frame& frame : cutter.append(chunk))
            onFrame({frame, arrived});
    }
}
