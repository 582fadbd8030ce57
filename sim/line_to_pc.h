#pragma once

#include "line_noise.h"
#include "paced_line.h"
#include "usb_adapter.h"

namespace boardsim {

// The way of the board's characters to the PC: the board's transmitter at the line's pace,
// noise on the line, and the USB adapter at the PC's end.
struct LineToPc {
    PacedLine line;
    LineNoise noise;
    UsbAdapter adapter;

    // The characters that reach the PC at the moment now.
    std::string take(SimTime now);
    // The next moment a character leaves the board or reaches the PC, if any is on its way.
    std::optional<SimTime> nextDue() const;
    // Drops every character on its way (the far end has gone).
    void clear();
};

} // namespace boardsim
