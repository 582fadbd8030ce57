#include "link/simulated_boards.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
const QString kLinkPrefix = QStringLiteral("vantrel-simulated-board-");

bool processRunning(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
} // namespace

QString simulatedBoardDirectory() {
    return QStringLiteral("/tmp/vantrel-board-sim-%1").arg(::getuid());
}

QString simulatedBoardLinkName(qint64 pid) {
    return kLinkPrefix + QString::number(pid);
}

QStringList runningSimulatedBoards(const QString& directory) {
    QStringList boards;
    const QDir dir(directory);
    const QStringList names =
        dir.entryList({kLinkPrefix + QLatin1Char('*')}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = name.mid(kLinkPrefix.size()).toLongLong(&ok);
        const QFileInfo link(dir.filePath(name));
        if (ok && processRunning(pid) && link.isSymLink() &&
            QFileInfo::exists(link.symLinkTarget()))
            boards << link.absoluteFilePath();
    }
    return boards;
}
