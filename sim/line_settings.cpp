#include "line_settings.h"

// The kernel's own termios2, which carries the baud rate as a number (a rate set with
// BOTHER as well as the usual ones); it cannot share a translation unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace boardsim {

std::optional<LineSettings> readLineSettings(int fd) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return std::nullopt;
    LineSettings settings;
    settings.baud = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    if (tio.c_cflag & PARENB) {
        const bool odd = (tio.c_cflag & PARODD) != 0;
        if (tio.c_cflag & CMSPAR)
            settings.parity = odd ? 'M' : 'S';
        else
            settings.parity = odd ? 'O' : 'E';
    } else {
        settings.parity = 'N';
    }
    settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    const bool hardware = (tio.c_cflag & CRTSCTS) != 0;
    const bool software = (tio.c_iflag & (IXON | IXOFF)) != 0;
    settings.flow = hardware && software ? "rtscts+xonxoff"
                    : hardware           ? "rtscts"
                    : software           ? "xonxoff"
                                         : "none";
    return settings;
}

std::string describeLineSettings(const LineSettings& settings) {
    return std::to_string(settings.baud) + ' ' + std::to_string(settings.dataBits) +
           settings.parity + std::to_string(settings.stopBits) + ' ' + settings.flow;
}

} // namespace boardsim
