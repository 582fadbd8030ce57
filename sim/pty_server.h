#pragma once

#include <cstdio>

#include "line_to_pc.h"
#include "simulated_board.h"

#include <csignal>
#include <string>

namespace boardsim {

// The folder the configurator's port settings dialog and vantrelctl list simulated boards
// from, and the name of one board's link in it. The folder is $VANTREL_BOARD_DIR when that
// is set and not empty (tests give each run a folder of its own so), else
// /tmp/vantrel-board-sim-<uid>. The configurator reads them with its own code,
// simulatedBoardDirectory() and simulatedBoardLinkName() in src/link/simulated_boards.cpp:
// the two programs share none, so a change here is a change there.
inline constexpr char kBoardDirectoryVariable[] = "VANTREL_BOARD_DIR";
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

// A symbolic link to the terminal, removed again when this object ends if it still points
// there (another board may have taken the name meanwhile).
class TerminalLink {
public:
    TerminalLink() = default;
    ~TerminalLink() { remove(); }
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;

    // Makes path a link to target in one step, replacing a link already there (one left by
    // a board that has ended, or the name of one that still runs, which then moves to this
    // board, as the name of an adapter plugged in again does), but nothing else. An error
    // text, or "" when the link is in place.
    std::string create(const std::string& path, const std::string& target);
    void remove();

private:
    std::string m_path;
    std::string m_target;
};

// The link <dir>/vantrel-simulated-board-<pid> to the terminal, in a folder of this user's
// that nobody else can write. An error text, or "" when the link is in place.
std::string announce(TerminalLink& link, const std::string& directory, const std::string& target);

// What the board records beside serving.
struct ServeOptions {
    bool verbose = false;         // requests, opens, closes and line changes on standard error
    std::FILE* trace = nullptr;   // every byte received, as it arrives
    std::FILE* lineLog = nullptr; // the terminal's line settings at start and on each change
};

// Serves the board on the terminal until stopRequested is set by a signal. Signals that set
// it must be blocked by the caller; waitMask is the mask to wait with (they unblocked), so
// that a signal always ends the wait it arrives in.
void serve(PseudoTerminal& terminal, SimulatedBoard& board, LineToPc& toPc,
           const ServeOptions& options, const sigset_t& waitMask,
           const volatile std::sig_atomic_t& stopRequested);

} // namespace boardsim
