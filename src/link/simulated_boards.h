#pragma once

#include <QString>
#include <QStringList>

// A simulated board announces its pseudo-terminal as a symbolic link in a folder of the
// user's, named "vantrel-simulated-board-<pid>", so that the port settings dialog can list
// it beside the system's serial ports. The link's path is the port name to open. The board
// makes the folder and the link with its own code, defaultAnnounceDirectory() and
// announceLinkName() in sim/pty_server.cpp: the two programs share none, so a change here
// is a change there.
QString simulatedBoardDirectory();
QString simulatedBoardLinkName(qint64 pid);

// Links of simulated boards that are running now, sorted by name; links left behind by a
// board that has ended are skipped.
QStringList runningSimulatedBoards(const QString& directory = simulatedBoardDirectory());
