#include "line_to_pc.h"

#include <algorithm>

namespace boardsim {

std::string LineToPc::take(SimTime now) {
    SimTime sentAt{};
    for (const char c : line.take(now, &sentAt)) {
        // Each character at the moment it left, however late the board looked: a character
        // lost on the line still took its time there.
        if (const std::optional<char> arrived = noise.pass(c))
            adapter.receive(*arrived, sentAt);
        sentAt += line.characterTime();
    }
    return adapter.take(now);
}

std::optional<SimTime> LineToPc::nextDue() const {
    const std::optional<SimTime> sent = line.nextDue();
    const std::optional<SimTime> delivered = adapter.nextDue();
    if (sent && delivered)
        return std::min(*sent, *delivered);
    return sent ? sent : delivered;
}

void LineToPc::clear() {
    line.clear();
    adapter.clear();
}

} // namespace boardsim
