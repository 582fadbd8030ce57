/*
 * Holds queued characters and releases them by the clock. m_nextCharacterAt is the start of the
 * next character or, once take has emptied the queue, the end of the last one; push, take and
 * idleSince rest on both meanings.
 */
#include "paced_line.h"

#include <algorithm>

namespace boardsim {

PacedLine::PacedLine(std::chrono::nanoseconds characterTime,
                     std::optional<std::chrono::nanoseconds> turnaround)
    : m_characterTime(characterTime),
      m_turnaround(turnaround.value_or(characterTime.count() > 0 ? kTurnaround
                                                                 : std::chrono::nanoseconds(0))) {}

void PacedLine::push(const std::string& bytes, SimTime now, SimTime notBefore) {
    if (bytes.empty())
        return;
    // A line that has been quiet starts the new character now, not back when it fell quiet.
    if (m_queue.empty())
        m_nextCharacterAt = std::max({m_nextCharacterAt, now, notBefore});
    m_queue += bytes;
}

void PacedLine::pushOnSchedule(const std::string& bytes, SimTime start) {
    if (bytes.empty())
        return;
    // The present moment plays no part here, so a start in the past stays there and take can then
    // hand over several characters at once.
    if (m_queue.empty())
        m_nextCharacterAt = std::max(m_nextCharacterAt, start);
    m_queue += bytes;
}

SimTime PacedLine::replyStart(std::size_t requestSize, SimTime arrived) const {
    return arrived + m_characterTime * std::int64_t(requestSize) + m_turnaround;
}

std::string PacedLine::take(SimTime now, SimTime* firstSent) {
    if (m_queue.empty() || now < m_nextCharacterAt)
        return {};
    if (firstSent)
        *firstSent = m_nextCharacterAt;
    std::size_t count = m_queue.size();
    if (m_characterTime.count() > 0) {
        // The character that starts right now counts too, hence the 1: at 2.5 character times past
        // the due moment, 2 + 1 = 3 characters go, and the next is due half a character time
        // later.
        const auto due = std::size_t((now - m_nextCharacterAt) / m_characterTime) + 1;
        count = std::min(count, due);
    }
    std::string sent = m_queue.substr(0, count);
    m_queue.erase(0, count);
    m_nextCharacterAt += m_characterTime * std::int64_t(count);
    return sent;
}

std::optional<SimTime> PacedLine::idleSince() const {
    if (!m_queue.empty())
        return std::nullopt;
    return m_nextCharacterAt;
}

std::optional<SimTime> PacedLine::nextDue() const {
    if (m_queue.empty())
        return std::nullopt;
    return m_nextCharacterAt;
}

} // namespace boardsim
