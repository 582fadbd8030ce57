#pragma once

#include "link/reply_form.h"

#include <QByteArray>
#include <QString>
#include <optional>

// How a read of the board's port ends, apart from any transport: a serial device, and any
// later one, asks these rules how long to wait next and reports what has come.

// Why a read ended.
enum class ReadEnd {
    Waiting,       // characters were already waiting: returned at once with them
    CountReached,  // the count asked for has come
    TimedOut,      // 10 x count + 10 ms have passed
    QuietGap,      // characters came and the line then stayed quiet for the reply gap
    ReplyComplete, // the reply was whole by its form and nothing more came while it settled
};
QString readEndText(ReadEnd end); // "count reached", "time-out", ...

// What one read asks for.
struct ReadPlan {
    int maxChars = 0;
    // Ends the read once characters have come and the line has then been quiet this long;
    // 0 waits for the count or the time-out, the window's way.
    int replyGapMs = 0;
    // Ends the read this long after its reply became whole by `form`, unless more comes by
    // then; what comes later is read under the reply gap. 0 or no form: the form ends nothing.
    int settleMs = 0;
    ReplyFormCheck form = nullptr;
};

// A read's progress. The transport gives it the characters it holds for the read (at most
// maxChars) and the time in milliseconds on any steady clock.
class ReadRules {
public:
    ReadRules(const ReadPlan& plan, const QByteArray& waiting, qint64 nowMs);

    // How long to wait for more characters at most, or nothing once the read is over.
    std::optional<qint64> nextWaitMs(const QByteArray& held, qint64 nowMs);
    // Why it ended; meaningful once nextWaitMs has returned nothing.
    ReadEnd end() const { return m_end; }

private:
    bool ended(ReadEnd why);

    ReadPlan m_plan;
    qint64 m_deadline;
    qint64 m_lastChange;
    qsizetype m_seen;
    bool m_settling = false;
    bool m_moreAfterWhole = false;
    bool m_over = false;
    ReadEnd m_end = ReadEnd::TimedOut;
};
