#include "link/read_rules.h"

#include "link/exchange_port.h"

QString readEndText(ReadEnd end) {
    switch (end) {
    case ReadEnd::Waiting:
        return QStringLiteral("already waiting");
    case ReadEnd::CountReached:
        return QStringLiteral("count reached");
    case ReadEnd::TimedOut:
        return QStringLiteral("time-out");
    case ReadEnd::QuietGap:
        return QStringLiteral("quiet gap");
    case ReadEnd::ReplyComplete:
        return QStringLiteral("reply complete");
    }
    return QString();
}

ReadRules::ReadRules(const ReadPlan& plan, const QByteArray& waiting, qint64 nowMs)
    : m_plan(plan), m_deadline(nowMs + ExchangePort::readTimeoutMs(plan.maxChars)),
      m_lastChange(nowMs), m_seen(waiting.size()) {
    if (m_plan.settleMs <= 0)
        m_plan.form = nullptr;
    // The window's way: what is already waiting is the reply, however short.
    if (m_seen >= m_plan.maxChars)
        ended(ReadEnd::CountReached);
    else if (m_seen > 0 && m_plan.replyGapMs <= 0 && !m_plan.form)
        ended(ReadEnd::Waiting);
}

bool ReadRules::ended(ReadEnd why) {
    m_over = true;
    m_end = why;
    return true;
}

std::optional<qint64> ReadRules::nextWaitMs(const QByteArray& held, qint64 nowMs) {
    if (m_over)
        return std::nullopt;
    if (held.size() != m_seen) {
        m_seen = held.size();
        m_lastChange = nowMs;
        // More after a whole reply: it and the reply are judged together, under the gap.
        if (m_settling) {
            m_settling = false;
            m_moreAfterWhole = true;
        }
    }
    if (m_seen >= m_plan.maxChars && ended(ReadEnd::CountReached))
        return std::nullopt;
    const bool judged = m_plan.form && !m_moreAfterWhole && m_seen > 0;
    const ReplyForm form = judged ? m_plan.form(held) : ReplyForm::Open;
    if (!m_settling && form == ReplyForm::Whole)
        m_settling = true;
    qint64 wait = m_deadline - nowMs;
    if (wait <= 0 && ended(ReadEnd::TimedOut))
        return std::nullopt;
    if (m_settling) {
        const qint64 settle = m_lastChange + m_plan.settleMs - nowMs;
        if (settle <= 0 && ended(ReadEnd::ReplyComplete))
            return std::nullopt;
        wait = qMin(wait, settle);
    } else if (m_plan.replyGapMs > 0 && m_seen > 0 && form != ReplyForm::None) {
        // A reply not yet of its form is given the read's whole time before it fails: its
        // next burst from a USB adapter comes 16.7 ms on at 9600 baud (the latency timer
        // runs from a burst's first character), which a machine that runs the board, the
        // terminal or this program late easily stretches past any short gap.
        const qint64 gap = m_lastChange + m_plan.replyGapMs - nowMs;
        if (gap <= 0 && ended(ReadEnd::QuietGap))
            return std::nullopt;
        wait = qMin(wait, gap);
    }
    return wait;
}
