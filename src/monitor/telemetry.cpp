#include "monitor/telemetry.h"

#include <optional>

namespace {

// The i-th character (1-based) as the signed byte the firmware meant.
int signedByteAt(const QByteArray& read, qsizetype position) {
    if (position > read.size())
        return 0;
    return static_cast<signed char>(read.at(position - 1));
}

// The ways of taking frames out of a read, tried one by one: at each frame the read may hold,
// both taking it out and keeping its first byte in the reply.
class Separation {
public:
    Separation(const QByteArray& read, ReplyFormCheck form, ReplyCut cut)
        : m_read(read), m_form(form), m_cut(cut) {}

    SeparatedReply run() {
        search(0, QByteArray(), QByteArray());
        SeparatedReply result;
        if (m_undecided)
            result.outcome = SeparatedReply::Outcome::Undecided;
        else if (m_found) {
            result.outcome = SeparatedReply::Outcome::Reply;
            result.reply = *m_found;
            result.telemetry = m_telemetry;
        }
        return result;
    }

private:
    // A read of a few hundred characters around a reply holds far fewer ways than this; a
    // stream of frames without end holds more, and then no reply is told apart.
    static constexpr int kMostWays = 4096;

    void search(qsizetype at, const QByteArray& kept, const QByteArray& frames) {
        if (m_undecided)
            return;
        if (++m_tried > kMostWays) {
            m_undecided = true;
            return;
        }
        qsizetype next = at;
        while (next < m_read.size() && telemetryFrameAt(m_read, next) == 0)
            ++next;
        if (next == m_read.size()) {
            const QByteArray reply = kept + m_read.mid(at);
            if (hasForm(m_form(reply)))
                found(reply, frames);
            return;
        }
        const int length = telemetryFrameAt(m_read, next);
        search(next + length, kept + m_read.mid(at, next - at), frames + m_read.mid(next, length));
        search(next + 1, kept + m_read.mid(at, next + 1 - at), frames);
    }

    void found(const QByteArray& reply, const QByteArray& frames) {
        // The first way found, which takes out every frame it can, gives what is shown.
        if (!m_found) {
            m_found = reply;
            m_reading = m_cut(reply);
            m_telemetry = frames;
        } else if (m_cut(reply) != m_reading) {
            m_undecided = true;
        }
    }

    const QByteArray& m_read;
    ReplyFormCheck m_form;
    ReplyCut m_cut;
    QString m_reading;
    int m_tried = 0;
    bool m_undecided = false;
    std::optional<QByteArray> m_found;
    QByteArray m_telemetry;
};

} // namespace

int telemetryFrameAt(const QByteArray& read, qsizetype at) {
    const qsizetype left = read.size() - at;
    if (left <= 0)
        return 0;
    const char first = read.at(at);
    if (left < 4)
        return first == 'H' || first == 'E' ? int(left) : 0;
    if (first == 'H' || (first == 'E' && read.at(at + 3) == '!'))
        return 4;
    return 0;
}

SeparatedReply separateTelemetry(const QByteArray& read, ReplyFormCheck form, ReplyCut cut) {
    if (hasForm(form(read)))
        return {SeparatedReply::Outcome::Reply, read, QByteArray()};
    return Separation(read, form, cut).run();
}

bool reportsLinkOk(const QByteArray& read) {
    return read.contains('E') && read.contains('!');
}

bool holdsHFrame(const QByteArray& read) {
    return read.contains('H');
}

HFrame decodeHFrame(const QByteArray& read) {
    HFrame frame;
    frame.frequencyCentiHz = 256 * signedByteAt(read, 2) + signedByteAt(read, 3);
    // Cut toward zero, as integer division does: -148.9 mA counts as -148, not -149.
    frame.currentMilliA = (256000 * signedByteAt(read, 4) + 1000 * signedByteAt(read, 5)) / 1719;
    return frame;
}
