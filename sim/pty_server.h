#pragma once

#include <cstdio>

#include "paced_line.h"
#include "simulated_board.h"

#include <csignal>
#include <string>

namespace boardsim {

// The folder the configurator's port settings dialog lists simulated boards from, and the
// name of one board's link in it. The configurator reads them with its own code,
// simulatedBoardDirectory() and simulatedBoardLinkName() in src/link/simulated_boards.cpp:
// the two programs share none, so a change here is a change there.
std::string defaultAnnounceDirectory();
std::string announceLinkName(long pid);

// The board's end of a pseudo-terminal. The configurator opens slavePath() as its port.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new pseudo-terminal with its far side raw at 9600 baud; an error text or "".
    std::string open();
    int masterFd() const { return m_master; }
    const std::string& slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    std::string m_slavePath;
};

// The symbolic link <dir>/vantrel-simulated-board-<pid> to the terminal, removed again when
// this object ends.
class Announcement {
public:
    Announcement() = default;
    ~Announcement() { remove(); }
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;

    // An error text, or "" when the link is in place.
    std::string create(const std::string& directory, const std::string& target);
    void remove();

private:
    std::string m_link;
    std::string m_target;
};

// Serves the board on the terminal until stopRequested is set by a signal. Signals that set
// it must be blocked by the caller; waitMask is the mask to wait with (they unblocked), so
// that a signal always ends the wait it arrives in.
// Every byte received is appended to trace, when one is given, as it arrives.
void serve(PseudoTerminal& terminal, SimulatedBoard& board, PacedLine& line,
           const sigset_t& waitMask, const volatile std::sig_atomic_t& stopRequested, bool verbose,
           std::FILE* trace = nullptr);

} // namespace boardsim
