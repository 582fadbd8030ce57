#pragma once

#include <optional>
#include <string>

namespace boardsim {

// The line settings a program has set on its side of the board's terminal: what it would
// have set on a real serial port.
struct LineSettings {
    unsigned baud = 9600;
    int dataBits = 8;
    char parity = 'N'; // N, E, O, M (mark) or S (space)
    int stopBits = 1;
    std::string flow = "none"; // none, rtscts, xonxoff or rtscts+xonxoff

    bool operator==(const LineSettings&) const = default;
};

// Reads the settings through the board's own end of the terminal: on Linux the master side
// of a pseudo-terminal reads the settings of its slave side. The kernel keeps a
// pseudo-terminal at 8 data bits without parity whatever a program sets, so only the baud
// rate, the stop bits and the flow control can show a change. Nothing when they cannot be
// read.
std::optional<LineSettings> readLineSettings(int fd);

// "19200 8N1 none": baud rate, data bits, parity, stop bits, flow control.
std::string describeLineSettings(const LineSettings& settings);

} // namespace boardsim
