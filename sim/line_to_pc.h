#pragma once

#include "line_noise.h"
#include "paced_line.h"
#include "usb_adapter.h"

#include <deque>

namespace boardsim {

// The way of the board's characters to the PC: the board's transmitter at the line's pace,
// noise on the line, and the USB adapter at the PC's end.
class LineToPc {
public:
    LineToPc(PacedLine line = PacedLine(), LineNoise noise = LineNoise(),
             UsbAdapter adapter = UsbAdapter());

    // Queues a reply that may start at notBefore, once the board has worked on it for work
    // (a Flash write). A reply the board worked on goes on the line when the work is done,
    // behind whatever the line is sending then; replies after it keep their order.
    void send(const std::string& bytes, SimTime now, SimTime notBefore,
              milliseconds work = milliseconds(0));
    // Queues frames of a stream that start at start on the board's schedule, a moment that
    // may have passed (PacedLine::pushOnSchedule); the board has nothing else to send then.
    void sendOnSchedule(const std::string& bytes, SimTime start);
    // The characters that reach the PC at the moment now.
    std::string take(SimTime now);
    // The next moment a character leaves the board or reaches the PC, if any is on its way.
    std::optional<SimTime> nextDue() const;
    // The board has nothing left to send (characters may still be in the adapter).
    bool idle() const { return m_line.idle() && m_waiting.empty(); }
    // The moment the board's transmitter fell idle, when it has nothing left to send.
    std::optional<SimTime> idleSince() const {
        return m_waiting.empty() ? m_line.idleSince() : std::nullopt;
    }
    // The time a reply to a request of requestSize characters that came in at arrived may
    // start (PacedLine::replyStart).
    SimTime replyStart(std::size_t requestSize, SimTime arrived) const {
        return m_line.replyStart(requestSize, arrived);
    }
    // Drops every character on its way (the far end has gone).
    void clear();

private:
    struct Waiting {
        SimTime due;
        std::string bytes;
    };

    PacedLine m_line;
    LineNoise m_noise;
    UsbAdapter m_adapter;
    std::deque<Waiting> m_waiting; // replies the board is still working on, in order
};

} // namespace boardsim
