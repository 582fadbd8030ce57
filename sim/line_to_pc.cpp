/*
 * Carries the board's replies to the PC in stages: a reply waits until the board's work on it is
 * done, the paced line times its characters, and noise may change or drop each one before the
 * adapter gets it. Characters come out only through take; nextDue gives the time to call it.
 */
#include "line_to_pc.h"

#include <algorithm>

namespace boardsim {

LineToPc::LineToPc(PacedLine line, LineNoise noise, UsbAdapter adapter)
    : m_line(std::move(line)), m_noise(noise), m_adapter(std::move(adapter)) {}

void LineToPc::send(const std::string& bytes, SimTime now, SimTime notBefore, milliseconds work) {
    if (bytes.empty())
        return;
    if (work.count() == 0 && m_waiting.empty()) {
        m_line.push(bytes, now, notBefore);
        return;
    }
    SimTime due = notBefore + work;
    // No reply is due before the one ahead of it, so take need only look at the front. Behind a
    // reply due at 150 ms, one without work that could start at 120 ms also waits until 150 ms.
    if (!m_waiting.empty())
        due = std::max(due, m_waiting.back().due);
    m_waiting.push_back({due, bytes});
}

void LineToPc::sendOnSchedule(const std::string& bytes, SimTime start) {
    m_line.pushOnSchedule(bytes, start);
}

std::string LineToPc::take(SimTime now) {
    while (!m_waiting.empty() && m_waiting.front().due <= now) {
        m_line.push(m_waiting.front().bytes, now, m_waiting.front().due);
        m_waiting.pop_front();
    }
    SimTime sentAt{};
    for (const char c : m_line.take(now, &sentAt)) {
        // Each character at the moment it left, however late the board looked: a character
        // lost on the line still took its time there.
        if (const std::optional<char> arrived = m_noise.pass(c))
            m_adapter.receive(*arrived, sentAt);
        sentAt += m_line.characterTime();
    }
    return m_adapter.take(now);
}

std::optional<SimTime> LineToPc::nextDue() const {
    std::optional<SimTime> due = m_line.nextDue();
    for (const std::optional<SimTime> other :
         {m_adapter.nextDue(),
          m_waiting.empty() ? std::nullopt : std::optional(m_waiting.front().due)}) {
        if (other)
            due = due ? std::min(*due, *other) : *other;
    }
    return due;
}

void LineToPc::clear() {
    m_line.clear();
    m_adapter.clear();
    m_waiting.clear();
}

} // namespace boardsim
