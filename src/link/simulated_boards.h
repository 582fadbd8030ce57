#pragma once

#include <QString>
#include <QStringList>

// A simulated board announces its pseudo-terminal as a symbolic link in a folder of the
// user's, named "vantrel-simulated-board-<pid>", so that the port settings dialog and
// `vantrelctl ports` can list it beside the system's serial ports. The link's path is the
// port name to open. The board makes the folder and the link with its own code,
// defaultAnnounceDirectory() and announceLinkName() in sim/pty_server.cpp: the two programs
// share none, so a change here is a change there.

// The environment variable that names the folder instead of the usual one. Tests point the
// boards they start, the configurator and vantrelctl at a folder of their own with it, so
// that two test runs at once never see each other's boards.
inline constexpr char kBoardDirectoryVariable[] = "VANTREL_BOARD_DIR";

// $VANTREL_BOARD_DIR when it is set and not empty, else /tmp/vantrel-board-sim-<uid>. A
// value that is no absolute path names no folder (an empty text): the board refuses it too.
QString simulatedBoardDirectory();
QString simulatedBoardLinkName(qint64 pid);

// Links of simulated boards that are running now, sorted by name; links left behind by a
// board that has ended are skipped. A folder that is not the user's own, or that others may
// write, lists nothing: anyone who could write there could put another device into the list.
QStringList runningSimulatedBoards(const QString& directory = simulatedBoardDirectory());
