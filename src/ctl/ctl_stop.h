#pragma once

#include <csignal>

// Ctrl+C (SIGINT), SIGTERM and SIGHUP end vantrelctl at any moment.
//
// While a command holds the board's port, a signal only raises the stop flag: the exchange
// gives up within a few milliseconds (SerialPortLink looks at the flag while it waits for a
// reply), the port is released and the command ends with ExitCode::kInterrupted. At any other
// moment (reading --from, reading cfg.ini, waiting for its lock, writing it) the program ends
// at once with the same code: cfg.ini is only ever replaced whole, and a new file left beside
// it is removed by the next writer. A second signal ends the program at once in any case.
void catchStopSignals();

// Raised by the first signal while the port is held.
const volatile std::sig_atomic_t* stopFlag();

// While one lives, the port is held: a signal raises the flag instead of ending the program.
class PortHeld {
public:
    PortHeld();
    ~PortHeld();
    PortHeld(const PortHeld&) = delete;
    PortHeld& operator=(const PortHeld&) = delete;
};
