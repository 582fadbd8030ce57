#include "simulated_board_process.h"

SimulatedBoardProcess::SimulatedBoardProcess(const QStringList& arguments) {
    m_process.start(QStringLiteral(SIMULATED_BOARD_PATH),
                    arguments + qEnvironmentVariable("VANTREL_TEST_BOARD_OPTIONS")
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The board prints its terminal's path as its first line once it serves.
    if (!m_process.waitForStarted())
        return;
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
