#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The project's simulated board, running as its own process on a pseudo-terminal, for
// end-to-end tests through the real serial port.
//
// It announces itself in a folder of its test's, never in the user's shared folder, so that
// two test runs at once never see each other's boards: in announceDirectory when one is
// given, else in a temporary folder of its own, removed with it. A test that lists boards
// (the settings dialog, `vantrelctl ports`) points itself at that folder with
// BoardDirectoryOverride.
//
// VANTREL_TEST_BOARD_OPTIONS in the environment adds options to every board (for example a USB
// adapter's bursts), so that the tests that use it run as well against such a line.
class SimulatedBoardProcess {
public:
    explicit SimulatedBoardProcess(const QStringList& arguments = {},
                                   const QString& announceDirectory = {});
    ~SimulatedBoardProcess();
    SimulatedBoardProcess(const SimulatedBoardProcess&) = delete;
    SimulatedBoardProcess& operator=(const SimulatedBoardProcess&) = delete;

    // The pseudo-terminal to open as the port; empty when the board did not start.
    const QString& portName() const { return m_portName; }
    // Where the board announces itself, unless its arguments say otherwise (--link-dir,
    // --no-link).
    const QString& announceDirectory() const { return m_announceDirectory; }

    // Ends the board as its stop signal does. Its end of the terminal closes with it: to a
    // program that has the port open, the device has gone away.
    void stop();

private:
    std::unique_ptr<QTemporaryDir> m_ownDirectory;
    QString m_announceDirectory;
    QProcess m_process;
    QString m_portName;
};

// Points this process, and every program it starts meanwhile, at a folder of simulated
// boards ($VANTREL_BOARD_DIR) for as long as it lives, then puts back what was there.
class BoardDirectoryOverride {
public:
    explicit BoardDirectoryOverride(const QString& directory);
    ~BoardDirectoryOverride();
    BoardDirectoryOverride(const BoardDirectoryOverride&) = delete;
    BoardDirectoryOverride& operator=(const BoardDirectoryOverride&) = delete;

private:
    bool m_wasSet;
    QByteArray m_previous;
};
