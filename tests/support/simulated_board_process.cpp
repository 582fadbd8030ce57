/*
 * Runs the simulated board as a child process and learns from its first output line which terminal
 * to open. The board's announcement folder is passed through the child's environment, while the
 * override class changes this process's own environment and restores it when destroyed.
 */
#include "simulated_board_process.h"

#include "link/simulated_boards.h"

SimulatedBoardProcess::SimulatedBoardProcess(const QStringList& arguments,
                                             const QString& announceDirectory)
    : m_announceDirectory(announceDirectory) {
    if (m_announceDirectory.isEmpty()) {
        m_ownDirectory = std::make_unique<QTemporaryDir>();
        m_announceDirectory = m_ownDirectory->path();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited value, so a BoardDirectoryOverride in force does not redirect this
    // board.
    environment.insert(QString::fromLatin1(kBoardDirectoryVariable), m_announceDirectory);
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(SIMULATED_BOARD_PATH),
                    arguments + qEnvironmentVariable("VANTREL_TEST_BOARD_OPTIONS")
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The board prints its terminal's path as its first line once it serves.
    if (!m_process.waitForStarted())
        return;
    // Output may arrive with the line still incomplete, hence the loop; a wait that fails, by the
    // 10 s time-out or the board's end, leaves it.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    if (m_process.canReadLine())
        m_portName = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimulatedBoardProcess::~SimulatedBoardProcess() {
    stop();
}

void SimulatedBoardProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

BoardDirectoryOverride::BoardDirectoryOverride(const QString& directory)
    : m_wasSet(qEnvironmentVariableIsSet(kBoardDirectoryVariable)),
      m_previous(qgetenv(kBoardDirectoryVariable)) {
    qputenv(kBoardDirectoryVariable, directory.toLocal8Bit());
}

BoardDirectoryOverride::~BoardDirectoryOverride() {
    // qgetenv() returns an empty array for an unset variable as for an empty one; m_wasSet tells
    // them apart.
    if (m_wasSet)
        qputenv(kBoardDirectoryVariable, m_previous);
    else
        qunsetenv(kBoardDirectoryVariable);
}
