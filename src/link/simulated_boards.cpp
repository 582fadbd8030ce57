/*
 * Names and lists the simulated boards a user can open. The folder comes from the environment or a
 * per-user default, each link name is a prefix plus a process id, and the listing reads that id
 * back to drop the links of ended boards.
 */
#include "link/simulated_boards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kLinkPrefix = QStringLiteral("vantrel-simulated-board-");

bool processRunning(qint64 pid) {
    // Signal 0 delivers nothing and only checks the process; EPERM still means it exists. Zero and
    // negative ids would address process groups, so they are ruled out first.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The board announces only in such a folder (announce() in sim/pty_server.cpp).
bool usersOwnFolder(const QString& directory) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link standing at this path fails S_ISDIR.
    return ::lstat(QFile::encodeName(directory).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

QString simulatedBoardDirectory() {
    const QString chosen = qEnvironmentVariable(kBoardDirectoryVariable);
    if (!chosen.isEmpty())
        return QDir::isAbsolutePath(chosen) ? chosen : QString();
    return QStringLiteral("/tmp/vantrel-board-sim-%1").arg(::getuid());
}

QString simulatedBoardLinkName(qint64 pid) {
    return kLinkPrefix + QString::number(pid);
}

QStringList runningSimulatedBoards(const QString& directory) {
    QStringList boards;
    if (!QDir::isAbsolutePath(directory) || !usersOwnFolder(directory))
        return boards;
    const QDir dir(directory);
    // QDir::System is needed because the links lead to terminal devices, which QDir::Files alone
    // leaves out.
    const QStringList names =
        dir.entryList({kLinkPrefix + QLatin1Char('*')}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.mid(kLinkPrefix.size()).toLongLong(&ok);
        const QFileInfo link(dir.filePath(name));
        // The id may since belong to another process, so the link's target must exist too.
        if (ok && processRunning(pid) && link.isSymLink() &&
            QFileInfo::exists(link.symLinkTarget()))
            boards << link.absoluteFilePath();
    }
    return boards;
}
