// vantrelctl across the network against the same on the board's own terminal: wall time of
// `read` and of `write --verify` over rfc2217:// through Debian's ser2net on 127.0.0.1, each
// as a ratio to the same command on the simulated board's pseudo-terminal, at the line's
// real pace (9600 baud). Runs alternate between the two ports, so that the machine's load
// falls on both alike; the medians of 7 runs make the ratio, failed runs counted apart.
// Goal: within 1.1x.
//
// Prints its table; exits with 1 when the goal is missed or a run fails.

#include "ser2net_process.h"
#include "simulated_board_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr double kGoal = 1.1;

// Wall milliseconds of one vantrelctl run, or a negative number when it failed.
double timedRun(const QStringList& arguments) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VANTRELCTL_PATH), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "failed: vantrelctl %s\n%s", qPrintable(arguments.join(' ')),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// The median of the runs that did not fail; the failed ones are counted.
double median(std::vector<double> values, int& failed) {
    const auto end = std::remove_if(values.begin(), values.end(), [](double ms) { return ms < 0; });
    failed += int(values.end() - end);
    values.erase(end, values.end());
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString nine = dir.filePath(QStringLiteral("nine.txt"));
    QFile file(nine);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("01.03.00.00.00.01.|\n01.06.00.01.00.01.|\n01.06.00.01.00.02.|\n"
                   "01.06.00.01.00.00.|\n01.06.00.02.09.C4.|\n01.03.00.24.00.01.|\n"
                   "01.03.00.27.00.01.|\n01.33.14|\n01.06.00.01.00.08.|\n") < 0)
        return 1;
    file.close();

    // One board for each port: ser2net holds its device while it serves a connection.
    const QStringList boardOptions{"--no-link", "--telemetry-ms", "0"};
    SimulatedBoardProcess localBoard(boardOptions);
    SimulatedBoardProcess networkBoard(boardOptions);
    Ser2netProcess server(networkBoard.portName(), Ser2netProcess::Accepter::Rfc2217);
    if (localBoard.portName().isEmpty() || networkBoard.portName().isEmpty() ||
        !server.listening()) {
        std::fprintf(stderr, "cannot start the boards or ser2net: %s\n",
                     qPrintable(server.startError()));
        return 1;
    }

    std::printf("%-16s %12s %12s %8s %6s %6s\n", "command", "terminal ms", "rfc2217 ms", "ratio",
                "failed", "goal");
    bool met = true;
    for (const QStringList& command :
         {QStringList{"read"}, QStringList{"write", "--from", nine, "--verify"}}) {
        std::vector<double> local;
        std::vector<double> network;
        for (int i = 0; i < kRuns; ++i) {
            local.push_back(timedRun(command + QStringList{"-p", localBoard.portName()}));
            network.push_back(timedRun(command + QStringList{"-p", server.portName()}));
        }
        int failed = 0;
        const double localMs = median(local, failed);
        const double networkMs = median(network, failed);
        const double ratio = localMs > 0 ? networkMs / localMs : 0;
        const bool ok = failed == 0 && ratio < kGoal;
        met = met && ok;
        std::printf("%-16s %12.0f %12.0f %8.3f %6d %6s %s\n", qPrintable(command.first()), localMs,
                    networkMs, ratio, failed, "< 1.1", ok ? "met" : "MISSED");
    }
    return met ? 0 : 1;
}
