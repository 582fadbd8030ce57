#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The project's simulated board, running as its own process on a pseudo-terminal, for
// end-to-end tests through the real serial port. VANTREL_TEST_BOARD_OPTIONS in the
// environment adds options to every board (for example a USB adapter's bursts), so that the
// tests that use it run as well against such a line.
class SimulatedBoardProcess {
public:
    explicit SimulatedBoardProcess(const QStringList& arguments = {});
    ~SimulatedBoardProcess();
    SimulatedBoardProcess(const SimulatedBoardProcess&) = delete;
    SimulatedBoardProcess& operator=(const SimulatedBoardProcess&) = delete;

    // The pseudo-terminal to open as the port; empty when the board did not start.
    const QString& portName() const { return m_portName; }

    // Ends the board as its stop signal does. Its end of the terminal closes with it: to a
    // program that has the port open, the device has gone away.
    void stop();

private:
    QProcess m_process;
    QString m_portName;
};
