// vantrelctl monitor over time: the moment each frame is stamped with, a board that goes away
// and comes back on the same name, and a record on file that keeps every line written.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "pty_peer.h"
#include "simulated_board_process.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {

QDateTime timeOf(const QString& line) {
    return QDateTime::fromString(line.section(QLatin1Char(','), 0, 0), Qt::ISODateWithMs);
}

QString frameOf(const QString& line) {
    return line.section(QLatin1Char(','), 1, 1);
}

QStringList fileLines(const QString& path) {
    return outputLines(QString::fromUtf8(fileBytes(path, {})));
}

int countFrames(const QStringList& lines) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const QString& line) { return frameOf(line) == "H"; }));
}

} // namespace

class CtlMonitorTest : public QObject {
    Q_OBJECT

private slots:
    // A peer sends a frame every 10 ms and notes when each goes out; the program's stamps
    // follow the same steps. A stamp taken per read of many characters would give a dozen
    // frames one time.
    void framesCarryTheTimeTheyArrived() {
        PtyPeer peer;
        QProcess monitor;
        monitor.start(QStringLiteral(VANTRELCTL_PATH), {"monitor", "-p", peer.slavePath()});
        QVERIFY(monitor.waitForStarted());
        QVERIFY(peer.waitForBytes(1, 10000)); // the request that starts telemetry
        constexpr int kFrames = 80;
        std::vector<qint64> sent;
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            // Noted before it goes out: a busy machine may hold this thread back after the
            // send while the program reads and stamps the frame.
            sent.push_back(QDateTime::currentMSecsSinceEpoch());
            peer.send(QByteArray("H") + char(i) + char(i) + char(7));
        }
        QVERIFY(QTest::qWaitFor(
            [&] { return outputLines(QString::fromUtf8(monitor.peek(1 << 20))).size() > kFrames; },
            10000));
        ::kill(pid_t(monitor.processId()), SIGINT);
        const CtlRun run = finishCtl(monitor);
        QCOMPARE(run.code, ExitCode::kDone);
        const QStringList lines = outputLines(run.out).mid(1);
        QCOMPARE(lines.size(), kFrames);
        // The terminal hands characters on from the kernel's tick (4 ms at 250 Hz), so a few
        // milliseconds are the line's own, not the program's.
        constexpr qint64 kFewMs = 5;
        int inStep = 0;
        std::vector<qint64> lags;
        QString seen;
        for (int i = 0; i < kFrames; ++i) {
            const qint64 stamp = timeOf(lines[i]).toMSecsSinceEpoch();
            lags.push_back(stamp - sent[size_t(i)]);
            seen += QStringLiteral(" %1").arg(lags.back());
            // No frame is stamped before it was sent (one clock, millisecond steps).
            QVERIFY2(lags.back() >= -1, qPrintable(lines[i]));
            if (i > 0)
                inStep += std::abs(lags[size_t(i)] - lags[size_t(i - 1)]) <= kFewMs ? 1 : 0;
        }
        // A busy machine may hold the program back now and then, not for most frames; and a
        // frame is stamped within a few milliseconds of leaving the peer.
        QVERIFY2(inStep >= (kFrames - 1) * 2 / 3, qPrintable(seen));
        std::nth_element(lags.begin(), lags.begin() + kFrames / 2, lags.end());
        QVERIFY2(lags[kFrames / 2] <= kFewMs, qPrintable(seen));
    }

    // The board is stopped and another started on the same name three times during one run:
    // three gap lines, each between frames of the board before and after it. The file is
    // read while the monitor runs, and the run is then killed: every line is there.
    void reconnectsThreeTimes() {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyUSB-board");
        const QString csv = dir.filePath("drive.csv");
        const QStringList board{"--no-link", "--no-pacing", "--telemetry-ms", "20", "--link", link};
        auto running = std::make_unique<SimulatedBoardProcess>(board);
        QVERIFY(!running->portName().isEmpty());
        QProcess monitor;
        monitor.start(QStringLiteral(VANTRELCTL_PATH),
                      {"monitor", "-p", link, "--reconnect", "--output", csv});
        QVERIFY(monitor.waitForStarted());
        // Five frames after the gap line of each restart so far (a gap line is written when
        // the port is back).
        const auto fiveFramesAfterGap = [&](int restarts) {
            const QStringList lines = fileLines(csv);
            qsizetype last = 0;
            int gaps = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (frameOf(lines[i]) == "gap") {
                    last = i;
                    ++gaps;
                }
            }
            return gaps == restarts && countFrames(lines.mid(last)) >= 5;
        };
        for (int restart = 0; restart < 3; ++restart) {
            QVERIFY(QTest::qWaitFor([&] { return fiveFramesAfterGap(restart); }, 10000));
            running.reset(); // unplugged
            running = std::make_unique<SimulatedBoardProcess>(board);
            QVERIFY(!running->portName().isEmpty());
        }
        QVERIFY(QTest::qWaitFor([&] { return fiveFramesAfterGap(3); }, 10000));
        monitor.kill();
        monitor.waitForFinished();
        QVERIFY(monitor.readAllStandardOutput().isEmpty()); // all went to the file

        const QByteArray bytes = fileBytes(csv);
        QVERIFY(bytes.endsWith('\n')); // whole lines only
        const QStringList lines = fileLines(csv);
        QCOMPARE(lines.value(0), QStringLiteral("time,frame,frequency_hz,current_a,status,"
                                                "gap_end,cause"));
        QList<qsizetype> gaps;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QCOMPARE(lines[i].count(QLatin1Char(',')) >= 6, true);
            if (frameOf(lines[i]) == "gap")
                gaps << i;
            else
                QCOMPARE(frameOf(lines[i]), QStringLiteral("H"));
            // Times never go back.
            if (i > 1)
                QVERIFY2(timeOf(lines[i]) >= timeOf(lines[i - 1]), qPrintable(lines[i]));
        }
        QCOMPARE(gaps.size(), 3);
        gaps << lines.size();
        qsizetype from = 1;
        for (int g = 0; g < 3; ++g) {
            const QString& gap = lines[gaps[g]];
            const QDateTime start = timeOf(gap);
            const QDateTime end =
                QDateTime::fromString(gap.section(QLatin1Char(','), 5, 5), Qt::ISODateWithMs);
            QVERIFY2(start.isValid() && end.isValid() && end >= start, qPrintable(gap));
            QVERIFY2(gap.contains("has gone away"), qPrintable(gap));
            QVERIFY(countFrames(lines.mid(from, gaps[g] - from)) >= 5);
            QVERIFY(countFrames(lines.mid(gaps[g] + 1, gaps[g + 1] - gaps[g] - 1)) >= 5);
            QVERIFY(timeOf(lines[gaps[g] + 1]) >= end);
            from = gaps[g] + 1;
        }
    }

    // Ctrl+C while the monitor waits for a board that does not come back: it ends at once,
    // and the gap line says when the gap began and that it has no end.
    void ctrlCWhileWaiting() {
        QTemporaryDir dir;
        const QString link = dir.filePath("board");
        auto board = std::make_unique<SimulatedBoardProcess>(
            QStringList{"--no-link", "--no-pacing", "--telemetry-ms", "20", "--link", link});
        QProcess monitor;
        monitor.start(QStringLiteral(VANTRELCTL_PATH),
                      {"monitor", "-p", link, "--reconnect", "--json"});
        QVERIFY(monitor.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return monitor.peek(1 << 20).contains("\"H\""); }, 10000));
        board.reset();
        QVERIFY(QTest::qWaitFor(
            [&] {
                monitor.waitForReadyRead(20);
                return monitor.readAllStandardError().contains("waiting for");
            },
            10000));
        ::kill(pid_t(monitor.processId()), SIGINT);
        const CtlRun run = finishCtl(monitor, 5000);
        QCOMPARE(run.code, ExitCode::kDone);
        const QStringList lines = outputLines(run.out);
        const QJsonObject gap = QJsonDocument::fromJson(lines.last().toUtf8()).object();
        QCOMPARE(gap.value("frame").toString(), QStringLiteral("gap"));
        QVERIFY(QDateTime::fromString(gap.value("time").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(gap.value("end").toString(), QString());
        QVERIFY(gap.value("cause").toString().contains("has gone away"));
    }

    void outputThatCannotBeWritten() {
        PtyPeer peer;
        const CtlRun run = runCtl({"monitor", "-p", peer.slavePath(), "--output",
                                   "/nonexistent-folder/drive.csv", "--seconds", "1"});
        QCOMPARE(run.code, ExitCode::kFailure);
        QVERIFY2(run.err.contains("/nonexistent-folder/drive.csv cannot be written"),
                 qPrintable(run.err));
        QVERIFY(peer.received().isEmpty()); // nothing was sent
    }
};

QTEST_GUILESS_MAIN(CtlMonitorTest)
#include "monitor_test.moc"
