// vantrelctl with a network port: the same operations over socket:// and rfc2217://, through
// Debian's ser2net in front of the simulated board, as on the board's own pseudo-terminal,
// down to the bytes the board received; a baud rate set over RFC 2217 reaching the terminal;
// and the failures of a network port with their messages, exit codes and the time each
// takes to give up.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "ser2net_process.h"
#include "simulated_board_process.h"
#include "tcp_listener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using Accepter = Ser2netProcess::Accepter;

// What a run of the operations left: each command's end, and the bytes the board received.
struct Operations {
    QList<CtlRun> runs;
    QByteArray received;
};

} // namespace

class CtlNetworkTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int boards = 0;

    // A file of its own for each board.
    QString boardFile(const QString& what) {
        return dir.filePath(QStringLiteral("%1-%2").arg(what).arg(++boards));
    }

    // The operations an engineer runs on a board, on a fresh board reached on its terminal
    // or through ser2net.
    Operations runOperations(std::optional<Accepter> through) {
        const QString received = boardFile(QStringLiteral("received"));
        SimulatedBoardProcess board(
            {"--no-link", "--no-pacing", "--telemetry-ms", "0", "--trace", received});
        std::unique_ptr<Ser2netProcess> server;
        QString port = board.portName();
        if (through) {
            server = std::make_unique<Ser2netProcess>(board.portName(), *through);
            if (!server->listening())
                qWarning() << server->startError();
            port = server->portName();
        }
        const QString nine = dir.filePath(QStringLiteral("nine.txt"));
        Operations done;
        for (const QStringList& operation : {
                 QStringList{"version"},
                 QStringList{"send", "01.06.00.01.00.01.|"},
                 QStringList{"write", "--from", nine, "--verify"},
                 QStringList{"read", "--json"},
                 QStringList{"link"},
             }) {
            CtlRun run = runCtl(operation + QStringList{"-p", port});
            if (operation.contains("--json")) // times and the port's name differ
                run.out = QString::fromUtf8(
                    QJsonDocument(QJsonDocument::fromJson(run.out.toUtf8())["commands"].toArray())
                        .toJson());
            done.runs << run;
        }
        // The link-check byte, sent last, is answered by nothing: it reaches the board a
        // moment after vantrelctl has ended.
        if (!QTest::qWaitFor([&] { return fileBytes(received).endsWith("R91"); }, 5000))
            qWarning("the board did not receive the link-check byte");
        done.received = fileBytes(received);
        return done;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Nine commands with a changed frequency and ramp.
        QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("nine.txt")),
                               "01.03.00.00.00.01.|\n01.06.00.01.00.01.|\n01.06.00.01.00.02.|\n"
                               "01.06.00.01.00.00.|\n01.06.00.02.09.C4.|\n01.03.00.24.00.01.|\n"
                               "01.03.00.27.00.01.|\n01.33.14|\n01.06.00.01.00.08.|\n"));
    }

    void sameOperationsAsOnTheTerminal_data() {
        QTest::addColumn<int>("accepter");
        QTest::newRow("socket://") << int(Accepter::RawTcp);
        QTest::newRow("rfc2217://") << int(Accepter::Rfc2217);
    }
    void sameOperationsAsOnTheTerminal() {
        QFETCH(int, accepter);
        const Operations local = runOperations(std::nullopt);
        for (const CtlRun& run : local.runs)
            QVERIFY2(run.code == ExitCode::kDone, qPrintable(run.err));
        const Operations network = runOperations(Accepter(accepter));
        QCOMPARE(network.runs.size(), local.runs.size());
        for (int i = 0; i < local.runs.size(); ++i) {
            QCOMPARE(network.runs[i].code, local.runs[i].code);
            QCOMPARE(network.runs[i].out, local.runs[i].out);
            QCOMPARE(network.runs[i].err, local.runs[i].err);
        }
        QVERIFY(local.received.startsWith("TCTS01.06.00.01.00.01.|WC"));
        // Where they part, if they do.
        qsizetype same = 0;
        while (same < local.received.size() &&
               network.received.startsWith(local.received.left(same + 1)))
            ++same;
        QCOMPARE(network.received.mid(same), local.received.mid(same));
    }

    // ser2net sets the board's terminal to what vantrelctl asks over RFC 2217, and back to
    // its own settings when the connection ends.
    void lineSettingsReachTheTerminal() {
        const QString lineLog = boardFile(QStringLiteral("line"));
        SimulatedBoardProcess board(
            {"--no-link", "--no-pacing", "--telemetry-ms", "0", "--line-log", lineLog});
        Ser2netProcess server(board.portName(), Accepter::Rfc2217);
        QVERIFY2(server.listening(), qPrintable(server.startError()));
        const CtlRun run = runCtl({"version", "-p", server.portName(), "--baud", "19200",
                                   "--stop-bits", "2", "--flow", "hardware"});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(run.out, QStringLiteral("Vantrel SIM v1.0\n"));
        QVERIFY(QTest::qWaitFor(
            [&] { return fileBytes(lineLog).endsWith("19200 8N2 rtscts\n9600 8N1 none\n"); },
            5000));
        QCOMPARE(fileBytes(lineLog),
                 QByteArray("9600 8N1 none\n19200 8N2 rtscts\n9600 8N1 none\n"));
    }
    // Each failure of a network port: its message, its exit code, and how long vantrelctl
    // takes to give up (a host that does not answer: seconds, not the system's two minutes).
    void failures() {
        struct Row {
            const char* what;
            QString port;
            int code;
            QString first; // the message's first line
            QString cause; // in its second
            double atLeastS;
        };
        TcpListener quiet; // a connection is taken and nothing said: no Telnet at the far end
        TcpListener full;  // no connection request is answered
        QVERIFY(full.fillQueue());
        TcpListener dropping; // takes the request, sends half a version and closes
        dropping.answerOnceThenClose(2, "Vant");
        const quint16 nobody = freeLocalPort();
        const auto at = [](const char* scheme, quint16 port) {
            return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
        };
        const Row rows[] = {
            {"refused", at("socket", nobody), ExitCode::kPort,
             "Unable to open com port (win error code: 111)",
             at("socket", nobody) + " refused the connection", 0},
            {"no answer", at("rfc2217", full.port()), ExitCode::kPort,
             "Unable to open com port (win error code: 110)",
             at("rfc2217", full.port()) + " did not answer within 5 s", 4.9},
            {"no RFC 2217", at("rfc2217", quiet.port()), ExitCode::kPort,
             "Unable to open com port (win error code: 71)",
             at("rfc2217", quiet.port()) + " does not take RFC 2217 port control", 2.9},
            {"dropped mid-exchange", at("socket", dropping.port()), ExitCode::kPort,
             "ReadFile function failed (win error code: 104)",
             "The connection to " + at("socket", dropping.port()) + " was lost", 0},
        };
        // All at once, each timed by its own end.
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> running;
        std::vector<double> seconds(std::size(rows), -1);
        for (size_t i = 0; i < std::size(rows); ++i) {
            running.push_back(std::make_unique<QProcess>());
            connect(running[i].get(), &QProcess::finished, this,
                    [&seconds, &clock, i] { seconds[i] = double(clock.elapsed()) / 1000; });
            running[i]->start(QStringLiteral(VANTRELCTL_PATH), {"version", "-p", rows[i].port});
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(seconds.begin(), seconds.end(), [](double s) { return s >= 0; });
            },
            60000));
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            QProcess& process = *running[i];
            const CtlRun run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                             QString::fromUtf8(process.readAllStandardOutput()),
                             QString::fromUtf8(process.readAllStandardError())};
            qInfo("%s: exit %d after %.2f s: %s", row.what, run.code, seconds[i],
                  qPrintable(run.err.trimmed()));
            QCOMPARE(run.code, row.code);
            const QStringList message = outputLines(run.err);
            QCOMPARE(message.size(), 2);
            QCOMPARE(message[0], "vantrelctl: " + row.first);
            QVERIFY2(message[1].startsWith(row.cause), qPrintable(message[1]));
            QVERIFY2(seconds[i] >= row.atLeastS && seconds[i] < row.atLeastS + 20, row.what);
        }
    }

    // A network name of no form is a usage error: nothing is opened or sent.
    void aNameOfNoForm() {
        const CtlRun run = runCtl({"version", "-p", "rfc2217://cabinet"});
        QCOMPARE(run.code, ExitCode::kUsage);
        QVERIFY2(run.err.startsWith(QStringLiteral(
                     "vantrelctl: \"rfc2217://cabinet\" is no port name: a network port is "
                     "socket://HOST:PORT or rfc2217://HOST:PORT, PORT from 1 to 65535.\n")),
                 qPrintable(run.err));
    }

    // ser2net goes while the monitor waits for telemetry that does not come: the monitor ends
    // at once with the connection's loss, and the board's terminal is free again.
    void serverStoppedWhileIdle() {
        const QString received = boardFile(QStringLiteral("received"));
        SimulatedBoardProcess board(
            {"--no-link", "--no-pacing", "--telemetry-ms", "0", "--trace", received});
        auto server = std::make_unique<Ser2netProcess>(board.portName(), Accepter::Rfc2217);
        QVERIFY2(server->listening(), qPrintable(server->startError()));
        QProcess monitor;
        monitor.start(QStringLiteral(VANTRELCTL_PATH), {"monitor", "-p", server->portName()});
        // The link-check byte that starts telemetry has reached the board.
        QVERIFY2(QTest::qWaitFor([&] { return fileBytes(received) == "1"; }, 10000),
                 monitor.readAllStandardError() + fileBytes(received).toHex());
        QElapsedTimer clock;
        clock.start();
        server.reset();
        const CtlRun run = finishCtl(monitor, 10000);
        qInfo("ser2net stopped while idle: exit %d after %.2f s: %s", run.code,
              double(clock.elapsed()) / 1000, qPrintable(run.err.trimmed()));
        QCOMPARE(run.code, ExitCode::kPort);
        const QStringList message = outputLines(run.err);
        QCOMPARE(message.value(0),
                 QStringLiteral("vantrelctl: ReadFile function failed (win error code: 104)"));
        QVERIFY2(message.value(1).startsWith(QStringLiteral("The connection to rfc2217://")),
                 qPrintable(run.err));
        QCOMPARE(runCtl({"link", "-p", board.portName()}).code, ExitCode::kDone);
    }
};

QTEST_GUILESS_MAIN(CtlNetworkTest)
#include "network_test.moc"
