// vantrelctl provision over eight boards at once: simulated boards, one of them
// write-protected and one reached over rfc2217:// through ser2net, and a far end that never
// answers. The report's rows, the exit status, the
// live table as a terminal shows it, and Ctrl+C in the middle.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "link/port_list.h"
#include "pty_peer.h"
#include "ser2net_process.h"
#include "shared_cfg.h"
#include "simulated_board_process.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Station 2's commands: the board's own, each addressed to station 2, so that every row of a
// board that keeps its old commands differs.
const QStringList kStation2{"02.03.00.00.00.01.|", "02.06.00.01.00.01.|", "02.06.00.01.00.02.|",
                            "02.06.00.01.00.00.|", "02.06.00.02.13.88.|", "02.03.00.24.00.01.|",
                            "02.03.00.27.00.01.|", "02.33.0A|",           "02.06.00.01.00.08.|"};

// The master of a pseudo-terminal that a program's standard output is given, as a terminal
// would be.
class TerminalScreen {
public:
    TerminalScreen() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    ~TerminalScreen() { ::close(m_master); }
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    const QString& slavePath() const { return m_slave; }
    // Everything the program has written so far.
    const QByteArray& shown() {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_shown.append(buffer, qsizetype(n));
        return m_shown;
    }

private:
    int m_master = -1;
    QString m_slave;
    QByteArray m_shown;
};

QStringList lastScreenLines(const QByteArray& shown, int count) {
    // The last drawing of the table starts after the last move up over it.
    const QByteArray up = "\x1b[" + QByteArray::number(count) + "A";
    const QByteArray last = shown.mid(shown.lastIndexOf(up) + up.size());
    QStringList lines;
    for (QByteArray line : last.split('\n')) {
        line.replace("\x1b[2K", "").replace('\r', "");
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line).trimmed();
    }
    return lines;
}

} // namespace

class CtlProvisionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString cfg;
    QTemporaryDir byId;
    std::vector<std::unique_ptr<SimulatedBoardProcess>> boards; // the last is write-protected
    std::unique_ptr<Ser2netProcess> server;                     // in front of the sixth board
    PtyPeer silent;
    QStringList ports; // the boards', then the silent one's

    QStringList provision(const QStringList& more) const {
        QStringList arguments{"provision", "--cfg", cfg, "--config", "STATION2"};
        for (const QString& port : ports)
            arguments << "-p" << port;
        return arguments + more;
    }

private slots:
    void initTestCase() {
        cfg = dir.filePath("cfg.ini");
        QByteArray section = "[STATION2]\r\n";
        const QStringList texts = inKeyOrder(kStation2);
        for (int key = 0; key < 9; ++key)
            section += (nineKeys()[key] + "=" + texts[key] + "\r\n").toLatin1();
        QVERIFY(writeFileBytes(cfg, section));
        for (int i = 0; i < 7; ++i) {
            QStringList options{"--no-link", "--no-pacing", "--telemetry-ms",
                                "0",         "--address",   QStringLiteral("%1").arg(10 + i)};
            if (i == 6)
                options << "--write-protect";
            boards.push_back(std::make_unique<SimulatedBoardProcess>(options));
            QVERIFY(!boards.back()->portName().isEmpty());
            ports << boards.back()->portName();
        }
        server = std::make_unique<Ser2netProcess>(ports[5], Ser2netProcess::Accepter::Rfc2217);
        QVERIFY2(server->listening(), qPrintable(server->startError()));
        ports[5] = server->portName();
        ports << silent.slavePath();
        // The first board is reached by its adapter's stable name.
        QVERIFY(QFile::link(ports[0], byId.filePath("usb-FTDI_FT232R_USB_UART_A1-if00-port0")));
        qputenv(kByIdFolderVariable, byId.path().toLocal8Bit());
    }

    void cleanupTestCase() { qunsetenv(kByIdFolderVariable); }

    // Not on a terminal: a line a board as it ends, a CSV report, the worst exit status.
    void reportOfEightBoards() {
        const QString report = dir.filePath("report.csv");
        const CtlRun run = runCtl(provision({"--report", report}));
        QCOMPARE(run.code, ExitCode::kVerifyFailed); // worse than the silent board's 4
        QVERIFY2(run.err.contains("6 of 8 boards verified"), qPrintable(run.err));
        const QStringList lines = outputLines(run.out);
        QCOMPARE(lines.size(), 8);
        // The silent board ends last: its version query waits its whole time.
        QVERIFY2(lines.last().startsWith(silent.slavePath() + "\t\t\t\tno answer"),
                 qPrintable(run.out));

        const QStringList csv = outputLines(QString::fromUtf8(fileBytes(report)));
        QCOMPARE(csv.value(0),
                 QStringLiteral("port,by_id,firmware,address,result,differing_rows,start,end,"
                                "message"));
        QCOMPARE(csv.size(), 9);
        for (int i = 0; i < 8; ++i) {
            const QStringList f = csv[i + 1].split(QLatin1Char(','));
            QCOMPARE(f.value(0), ports[i]); // in the order given
            QCOMPARE(f.value(1),
                     i == 0 ? byId.filePath("usb-FTDI_FT232R_USB_UART_A1-if00-port0") : QString());
            const QDateTime start = QDateTime::fromString(f.value(6), Qt::ISODateWithMs);
            const QDateTime end = QDateTime::fromString(f.value(7), Qt::ISODateWithMs);
            QVERIFY2(start.isValid() && end >= start, qPrintable(csv[i + 1]));
            if (i == 7) {
                QCOMPARE(f.mid(2, 4), (QStringList{"", "", "no answer", ""}));
                QCOMPARE(f.value(8), QStringLiteral("no reply to TC"));
                continue;
            }
            QCOMPARE(f.value(2), QStringLiteral("Vantrel SIM v1.0"));
            QCOMPARE(f.value(3), QString::number(10 + i));
            QCOMPARE(f.value(4), i == 6 ? QStringLiteral("differs") : QStringLiteral("verified"));
            QCOMPARE(f.value(5), i == 6 ? QStringLiteral("1 2 3 4 5 6 7 8 9") : QString());
        }
        // What was verified is there: a board read on its own holds station 2's commands.
        const CtlRun read = runCtl({"read", "-p", ports[3]});
        QCOMPARE(outputLines(read.out), kStation2);
    }

    // On a terminal the table is drawn again in place; Ctrl+C while the silent board is still
    // waiting stops it, and the JSON report says it was not finished.
    void liveTableAndCtrlC() {
        TerminalScreen screen;
        QVERIFY(!screen.slavePath().isEmpty());
        const QString report = dir.filePath("report.json");
        QProcess process;
        process.setStandardOutputFile(screen.slavePath());
        process.start(QStringLiteral(VANTRELCTL_PATH), provision({"--report", report}));
        QVERIFY(process.waitForStarted());
        // Seven boards end long before the silent one gives up.
        QVERIFY(QTest::qWaitFor([&] { return screen.shown().count("verified") >= 6; }, 20000));
        ::kill(pid_t(process.processId()), SIGINT);
        const CtlRun run = finishCtl(process, 5000);
        QCOMPARE(run.code, ExitCode::kInterrupted);
        QVERIFY2(run.err.contains("stopped, 1 not finished"), qPrintable(run.err));

        const QByteArray& shown = screen.shown();
        QVERIFY(shown.contains("\x1b[9A")); // up over the header and eight boards
        const QStringList table = lastScreenLines(shown, 9);
        QVERIFY2(table.value(0).startsWith("PORT"), qPrintable(table.join('\n')));
        QVERIFY(table.value(0).contains(QRegularExpression("BY-ID +FIRMWARE +ADDRESS +STEP")));
        QVERIFY2(table.value(1).contains(QRegularExpression(
                     "usb-FTDI_FT232R_USB_UART_A1-if00-port0 +Vantrel SIM v1.0 +10 +verified")),
                 qPrintable(table.value(1)));
        QVERIFY(table.value(7).contains(QRegularExpression("16 +differs \\(rows 1 2")));
        QVERIFY(table.value(8).endsWith("not finished"));

        const QJsonArray rows = QJsonDocument::fromJson(fileBytes(report)).array();
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[7].toObject().value("result").toString(), QStringLiteral("not finished"));
        QCOMPARE(rows[7].toObject().value("end").toString().isEmpty(), false);
        QCOMPARE(rows[6].toObject().value("differing_rows").toArray().size(), 9);
        QCOMPARE(rows[0].toObject().value("result").toString(), QStringLiteral("verified"));
        // Every port is released (ser2net serves one connection at a time).
        for (const QString& port : ports)
            QCOMPARE(runCtl({"link", "-p", port}).code, ExitCode::kDone);
        // The silent peer has taken its link-check byte, so that the next test's count of
        // what it received starts from here.
        QTRY_VERIFY_WITH_TIMEOUT(silent.received().endsWith('1'), 30000);
    }

    void refusedBeforeAnyBoardIsTouched_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no boards") << QStringList{"provision", "--config", "STATION2"}
                                   << int(ExitCode::kUsage) << "provision needs its boards";
        QTest::newRow("report of unknown form")
            << QStringList{"--report", "r.txt"} << int(ExitCode::kUsage) << ".csv or .json";
        QTest::newRow("report that cannot be written")
            << QStringList{"--report", "/nonexistent-folder/r.csv"} << int(ExitCode::kFailure)
            << "/nonexistent-folder/r.csv cannot be written";
        QTest::newRow("the same port twice")
            << QStringList{"-p", "SILENT"} << int(ExitCode::kUsage) << "are the same port";
    }
    void refusedBeforeAnyBoardIsTouched() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        arguments.replaceInStrings("SILENT", silent.slavePath());
        const QByteArray before = silent.received();
        const CtlRun run =
            runCtl(arguments.first() == "provision" ? arguments + QStringList{"--cfg", cfg}
                                                    : provision(arguments));
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(silent.received(), before);
    }
};

QTEST_GUILESS_MAIN(CtlProvisionTest)
#include "provision_test.moc"
