// vantrelctl's wire trace, line by line for a known exchange, on standard error with "-",
// and a trace that cannot be written; and the causes of port failures in English, in its
// messages and in its trace.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "peer_board.h"
#include "pty_peer.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The lines of a trace without their times, which must count up from each run's start.
QStringList traceEvents(const QString& trace) {
    QStringList events;
    double last = 0;
    for (const QString& line : outputLines(trace)) {
        if (line.startsWith(QLatin1Char('#'))) {
            events << line.section(QLatin1Char(','), 0, 0);
            last = 0; // a run of its own
            continue;
        }
        bool number = false;
        const double ms = line.left(9).trimmed().toDouble(&number);
        if (!number || ms < last || line.at(9) != QLatin1Char(' '))
            return {QStringLiteral("not a trace line in time: ") + line};
        last = ms;
        events << line.mid(10);
    }
    return events;
}

} // namespace

class CtlTraceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The nine reads: the first reply fills its read and is followed by a status frame,
    // which is dropped before the second request goes out.
    void aKnownExchange() {
        PtyPeer peer;
        PeerBoard board;
        board.stored[0] = QStringLiteral("01.02.03.04.05.06.07.08.09.0A.|");
        peer.setResponder([&board](const QByteArray& request) {
            return board.answer(request) + (request == "R1" ? "E01!" : "");
        });
        const QString trace = dir.filePath(QStringLiteral("read.trace"));
        const CtlRun run = runCtl({"read", "-p", peer.slavePath(), "--trace", trace});
        QCOMPARE(run.code, int(ExitCode::kDone));
        QCOMPARE(run.err, QString());
        const QStringList events = traceEvents(QString::fromUtf8(fileBytes(trace)));
        QVERIFY2(events.value(0).startsWith(QStringLiteral("# vantrelctl ")),
                 qPrintable(events.value(0)));
        const QStringList expected{
            QStringLiteral("open  %1 9600 8N1 flow none").arg(peer.slavePath()),
            "out   2: 52 31  \"R1\"",
            "in    40 of 40, count reached: 52 31 3E 20 20 30 31 2E 30 32 2E 30 33 2E 30 34 2E 30 "
            "35 2E 30 36 2E 30 37 2E 30 38 2E 30 39 2E 30 41 2E 37 43 20 30 44  "
            "\"R1>  01.02.03.04.05.06.07.08.09.0A.7C 0D\"",
            "drop  4: 45 30 31 21  \"E01!\"",
            "out   2: 52 32  \"R2\"",
            "in    28 of 40, reply complete: 52 32 3E 20 20 30 31 2E 30 36 2E 30 30 2E 30 31 2E 30 "
            "30 2E 30 31 2E 37 43 20 30 39  \"R2>  01.06.00.01.00.01.7C 09\"",
        };
        QCOMPARE(events.mid(1, expected.size()), expected);
        // Row 8's reply may still go on after its last character (its length counts whole
        // bytes): the quiet gap ends it.
        QCOMPARE(events.value(1 + expected.size() + 11),
                 QStringLiteral("in    16 of 40, quiet gap: 37 43 20 30 36 3E 20 20 30 31 2E 33 33 "
                                "2E 30 41  \"7C 06>  01.33.0A\""));
        QCOMPARE(events.size(), 2 + 9 * 2 + 2);
        QCOMPARE(events.last(), QStringLiteral("close"));
    }

    // "-" writes the trace to standard error, between the messages.
    void onStandardError() {
        PtyPeer peer;
        peer.setResponder([](const QByteArray& request) {
            return request == "TC" ? QByteArray("V\\1|") : QByteArray();
        });
        const CtlRun run = runCtl({"version", "-p", peer.slavePath(), "--trace", "-"});
        QCOMPARE(run.code, int(ExitCode::kDone));
        QCOMPARE(run.out, QStringLiteral("V\\1\n"));
        QCOMPARE(
            traceEvents(run.err).mid(1),
            (QStringList{QStringLiteral("open  %1 9600 8N1 flow none").arg(peer.slavePath()),
                         "out   2: 54 43  \"TC\"",
                         "in    4 of 256, reply complete: 56 5C 31 7C  \"V\\x5C1|\"", "close"}));
    }

    // Told once; the command goes on and does its work.
    void aTraceThatCannotBeWritten_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("no such folder")
            << dir.filePath(QStringLiteral("none/trace")) << "No such file or directory";
        QTest::newRow("full disk") << "/dev/full"
                                   << "No space left on device";
    }
    void aTraceThatCannotBeWritten() {
        QFETCH(QString, path);
        QFETCH(QString, why);
        PtyPeer peer;
        PeerBoard board;
        peer.setResponder([&board](const QByteArray& request) { return board.answer(request); });
        const CtlRun run = runCtl({"read", "-p", peer.slavePath(), "--trace", path});
        QCOMPARE(run.code, int(ExitCode::kDone));
        QCOMPARE(outputLines(run.out), PeerBoard::defaultCommands());
        QCOMPARE(run.err,
                 QStringLiteral("vantrelctl: cannot write the wire trace to %1 (%2); going "
                                "on without it\n")
                     .arg(path, why));
    }

    // The cause of a port failure in English, in the message and in the trace.
    void portFailuresInEnglish() {
        const QString trace = dir.filePath(QStringLiteral("failures.trace"));
        const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
        const QString plain = dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(writeFileBytes(plain, "not a device"));
        PtyPeer held;
        QSerialPort holder;
        holder.setPortName(held.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        const struct {
            QString port;
            QString message;
        } cases[] = {
            {missing, QStringLiteral("Unable to open com port (win error code: 2)\nThere is no "
                                     "device %1: check that the USB adapter is plugged in.")
                          .arg(missing)},
            {plain, QStringLiteral("Unable to open com port (win error code: 25)\n%1 is not a "
                                   "serial port.")
                        .arg(plain)},
            {held.slavePath(),
             QStringLiteral("Unable to open com port (win error code: 16)\nPort %1 is already "
                            "open in ctl_trace_test (pid %2).")
                 .arg(held.slavePath())
                 .arg(::getpid())},
        };
        for (const auto& c : cases) {
            const CtlRun run = runCtl({"version", "-p", c.port, "--trace", trace});
            QCOMPARE(run.code, int(ExitCode::kPort));
            QCOMPARE(run.err, QStringLiteral("vantrelctl: ") + c.message + QLatin1Char('\n'));
            const QStringList events = traceEvents(QString::fromUtf8(fileBytes(trace)));
            QCOMPARE(events.last(),
                     QStringLiteral("fail  ") +
                         QString(c.message).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
        }
    }

    // The board goes away in the middle of a read.
    void aVanishedBoardInEnglish() {
        auto peer = std::make_unique<PtyPeer>();
        const QString port = peer->slavePath();
        QProcess version;
        version.start(QStringLiteral(VANTRELCTL_PATH), {"version", "-p", port, "--reply-gap", "0"});
        QVERIFY(peer->waitForBytes(2, 10000));
        peer.reset();
        const CtlRun run = finishCtl(version);
        QCOMPARE(run.code, int(ExitCode::kPort));
        QCOMPARE(run.err,
                 QStringLiteral("vantrelctl: ReadFile function failed (win error code: 5)\n"
                                "Device %1 has gone away (USB adapter unplugged?); the "
                                "port is closed.\n")
                     .arg(port));
    }
};

QTEST_GUILESS_MAIN(CtlTraceTest)
#include "trace_test.moc"
