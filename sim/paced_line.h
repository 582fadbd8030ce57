#pragma once

#include "sim_time.h"

#include <optional>
#include <string>

namespace boardsim {

// The board's transmitter. A pseudo-terminal hands bytes over at once, but the real line
// runs at 9600 baud, 10 bits a character (start, 8 data, stop): the configurator's reads
// wait 10 ms per character asked for, so a reply that arrived all at once would hide
// timing faults that the real board shows. The line sends one character every
// characterTime, starting with the first character the moment it is queued.
class PacedLine {
public:
    // 10 bits at 9600 baud: 1.0417 ms.
    static constexpr std::chrono::nanoseconds kCharacterTimeAt9600{1'041'667};
    // The board's own time from the last byte of a request to the first of its reply.
    static constexpr std::chrono::microseconds kTurnaround{5000};

    // A character time of zero sends everything at once. turnaround is the board's reaction
    // time; none: kTurnaround on a paced line, nothing on an unpaced one.
    explicit PacedLine(std::chrono::nanoseconds characterTime = kCharacterTimeAt9600,
                       std::optional<std::chrono::nanoseconds> turnaround = std::nullopt);

    // Queues bytes; the first of them leaves no earlier than notBefore.
    void push(const std::string& bytes, SimTime now, SimTime notBefore = {});
    // Queues bytes that keep a schedule: the first of them leaves at start, or once the line
    // has sent what it holds, even when that moment has already passed. A board that the
    // machine held up sends what fell due meanwhile at once, as its line carried it.
    void pushOnSchedule(const std::string& bytes, SimTime start);
    // The time a reply to a request of requestSize characters may start: a real line brings
    // the request in at the same pace, and the board answers its turnaround after the last
    // byte.
    // Answering earlier would let the configurator's read, which returns at once with
    // whatever is waiting, take the first character of a reply for the whole of it.
    SimTime replyStart(std::size_t requestSize, SimTime arrived) const;
    std::chrono::nanoseconds characterTime() const { return m_characterTime; }
    // The characters whose time has come, taken off the queue; firstSent, when given, is set
    // to the moment the first of them went out (the next one characterTime later each).
    std::string take(SimTime now, SimTime* firstSent = nullptr);
    // When the next queued character is due, if any is queued.
    std::optional<SimTime> nextDue() const;
    bool idle() const { return m_queue.empty(); }
    // The moment the line's last character ended, when it has nothing left to send.
    std::optional<SimTime> idleSince() const;
    // Drops everything queued (the far end has gone).
    void clear() { m_queue.clear(); }

private:
    std::chrono::nanoseconds m_characterTime;
    std::chrono::nanoseconds m_turnaround;
    std::string m_queue;
    SimTime m_nextCharacterAt{};
};

} // namespace boardsim
