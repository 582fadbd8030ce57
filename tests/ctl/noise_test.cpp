// vantrelctl against boards whose line corrupts one character in a hundred (a bit flipped or
// a character lost): every `write` (read back) either leaves the board holding what it was
// given or fails clearly, and every `read` either prints what the board holds or fails
// clearly; none reports as done what is not so. The truth is each board's store file.
// Boards unpaced and run side by side, so that many runs take little time;
// bench/ctl/line_time_bench --noise counts hundreds at the line's pace.

#include "ctl_process.h"
#include "file_bytes.h"
#include "simulated_board_process.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int kBoards = 4;
constexpr int kRounds = 15;

const QStringList kCommands{"01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
                            "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
                            "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};

QByteArray storeText(const QStringList& commands) {
    QByteArray text;
    for (int k = 0; k < commands.size(); ++k)
        text += QStringLiteral("%1=%2\n").arg(k + 1).arg(commands[k]).toLatin1();
    return text;
}

// What a board keeps: the rows of its store file.
QStringList stored(const QString& store) {
    QStringList rows;
    for (const QByteArray& line : fileBytes(store).split('\n')) {
        if (line.size() > 2 && line.at(1) == '=')
            rows << QString::fromLatin1(line.mid(2));
    }
    return rows;
}

struct Counts {
    int right = 0;
    int clear = 0;
    int wrong = 0;
};

// A run that ended 0 must have told the truth; any other end must be one of the documented
// failures of a bad line, with a message.
void count(Counts& counts, const CtlRun& run, bool truthful) {
    if (run.code == 0) {
        ++(truthful ? counts.right : counts.wrong);
        return;
    }
    QVERIFY2(run.code == 4 || run.code == 5 || run.code == 6, qPrintable(run.err));
    QVERIFY(!run.err.trimmed().isEmpty());
    ++counts.clear;
}

} // namespace

class CtlNoiseTest : public QObject {
    Q_OBJECT

private slots:
    void noWriteOrReadIsReportedAsDoneThatIsNotSo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<std::unique_ptr<SimulatedBoardProcess>> boards;
        QStringList stores;
        for (int b = 0; b < kBoards; ++b) {
            stores << dir.filePath(QStringLiteral("board%1.store").arg(b));
            QVERIFY(writeFileBytes(stores.back(), storeText(kCommands)));
            boards.push_back(std::make_unique<SimulatedBoardProcess>(
                QStringList{"--no-pacing", "--react-ms", "0", "--telemetry-ms", "0", "--noise",
                            "0.01", "--seed", QString::number(b + 1), "--store", stores.back()}));
            QVERIFY(!boards.back()->portName().isEmpty());
        }
        Counts writes;
        Counts reads;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<QStringList> commandLines;
            // Each write changes the set frequency, so that a write the board did not keep
            // shows in its store.
            std::vector<QStringList> written;
            for (int b = 0; b < kBoards; ++b) {
                written.push_back(kCommands);
                written.back()[4] = QStringLiteral("01.06.00.02.%1.%2.|")
                                        .arg(round, 2, 16, QLatin1Char('0'))
                                        .arg(b, 2, 16, QLatin1Char('0'))
                                        .toUpper();
                const QString from = dir.filePath(QStringLiteral("write%1.txt").arg(b));
                QVERIFY(writeFileBytes(from, written.back().join(QLatin1Char('\n')).toLatin1()));
                commandLines.push_back({"write", "-p", boards[b]->portName(), "--from", from});
            }
            const std::vector<CtlRun> writeRuns = runCtlAtOnce(commandLines);
            for (int b = 0; b < kBoards; ++b)
                count(writes, writeRuns[b], stored(stores[b]) == written[b]);

            std::vector<QStringList> readLines;
            for (int b = 0; b < kBoards; ++b)
                readLines.push_back({"read", "-p", boards[b]->portName()});
            const std::vector<CtlRun> readRuns = runCtlAtOnce(readLines);
            for (int b = 0; b < kBoards; ++b)
                count(reads, readRuns[b],
                      readRuns[b].out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) ==
                          stored(stores[b]));
        }
        qInfo("write: %d right, %d clear failures, %d wrong reported as done", writes.right,
              writes.clear, writes.wrong);
        qInfo("read: %d right, %d clear failures, %d wrong reported as done", reads.right,
              reads.clear, reads.wrong);
        QCOMPARE(writes.wrong, 0);
        QCOMPARE(reads.wrong, 0);
        // The line was noisy enough to corrupt some runs, and quiet enough to let some through.
        QVERIFY(writes.clear > 0);
        QVERIFY(writes.right > 0);
        QVERIFY(reads.right > 0);
    }
};

QTEST_GUILESS_MAIN(CtlNoiseTest)
#include "noise_test.moc"
