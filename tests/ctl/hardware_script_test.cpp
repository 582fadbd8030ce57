// scripts/test-hardware.sh, the run against a board on the desk, run here against the
// simulated board behind a USB adapter's bursts and slow Flash writes: every step passes with
// its trace kept, the write test leaves the board's commands as they were, a restore that
// fails is said plainly, and without a port the script is skipped.

#include "ctl_process.h"
#include "file_bytes.h"
#include "simulated_board_process.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The line of a real adapter (an FTDI chip's defaults) and of a real board's Flash.
const QStringList kAdapterOptions{"--usb-latency-ms", "16", "--usb-packet", "62",
                                  "--flash-write-ms", "40"};

// What the board holds before the write test; not the script's known configuration.
const QStringList kHeld{"01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
                        "01.06.00.01.00.00.|", "01.06.00.02.0B.B8.|", "01.03.00.24.00.01.|",
                        "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.04|"};

// The rows of the board's store file, "1=..." to "9=...".
QStringList storedRows(const QString& store) {
    QStringList rows;
    for (const QByteArray& line : fileBytes(store).split('\n')) {
        if (line.size() > 2 && line.at(1) == '=')
            rows << QString::fromLatin1(line);
    }
    return rows;
}

QStringList numbered(const QStringList& commands) {
    QStringList rows;
    for (int k = 0; k < commands.size(); ++k)
        rows << QStringLiteral("%1=%2").arg(k + 1).arg(commands[k]);
    return rows;
}

// One run of the script with the environment given on top of this process's.
class ScriptRun {
public:
    explicit ScriptRun(const QStringList& environment) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VANTREL_TEST_PORT"));
        env.remove(QStringLiteral("VANTREL_TEST_WRITE"));
        env.insert(QStringLiteral("VANTREL_CTL"), QStringLiteral(VANTRELCTL_PATH));
        for (const QString& setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0),
                       setting.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral("bash"), {QStringLiteral(HARDWARE_SCRIPT_PATH)});
    }
    CtlRun finish() { return finishCtl(m_process, 120000); }

private:
    QProcess m_process;
};

} // namespace

class CtlHardwareScriptTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void withoutAPortItIsSkipped() {
        const CtlRun run = ScriptRun({}).finish();
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(QLatin1String("skipped: VANTREL_TEST_PORT is not set")),
                 qPrintable(run.out));
    }

    // Two boards, two runs at once: one whole, one whose restore fails (a vantrelctl that
    // refuses the restoring write stands in for a board lost at that moment).
    void runsEveryStepAndPutsTheBoardBack() {
        const QString store = dir.filePath(QStringLiteral("board.store"));
        const QString lostStore = dir.filePath(QStringLiteral("lost.store"));
        const QByteArray held = numbered(kHeld).join(QLatin1Char('\n')).toLatin1() + "\n";
        QVERIFY(writeFileBytes(store, held) && writeFileBytes(lostStore, held));
        SimulatedBoardProcess board(kAdapterOptions + QStringList{"--store", store});
        SimulatedBoardProcess lostBoard(kAdapterOptions + QStringList{"--store", lostStore});
        QVERIFY(!board.portName().isEmpty() && !lostBoard.portName().isEmpty());

        const QString refusingCtl = dir.filePath(QStringLiteral("refusing-ctl"));
        QVERIFY(writeFileBytes(refusingCtl, "#!/bin/sh\n"
                                            "case \" $* \" in *\" --force \"*) exit 3;; esac\n"
                                            "exec '" VANTRELCTL_PATH "' \"$@\"\n"));
        QVERIFY(QFile::setPermissions(refusingCtl, QFile::ReadOwner | QFile::ExeOwner));

        const QString traces = dir.filePath(QStringLiteral("traces"));
        ScriptRun whole({"VANTREL_TEST_PORT=" + board.portName(), "VANTREL_TEST_WRITE=1",
                         "VANTREL_TEST_TRACE_DIR=" + traces});
        ScriptRun lost({"VANTREL_TEST_PORT=" + lostBoard.portName(), "VANTREL_TEST_WRITE=1",
                        "VANTREL_TEST_TRACE_DIR=" + dir.filePath(QStringLiteral("lost")),
                        "VANTREL_CTL=" + refusingCtl});
        const CtlRun run = whole.finish();
        const CtlRun lostRun = lost.finish();

        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.contains("traces and outputs in " + traces));
        QVERIFY(run.out.contains(QLatin1String("ok      the two reads agree")));
        QVERIFY(run.out.contains(QLatin1String("the board's nine commands are restored")));
        QVERIFY(run.out.endsWith(QLatin1String("test-hardware: passed\n")));
        for (const char* step : {"version", "address", "link", "read-1", "read-2", "monitor",
                                 "keep", "write-known", "restore"}) {
            const QByteArray trace = fileBytes(traces + '/' + step + ".trace");
            QVERIFY2(trace.contains(" open ") && trace.contains(" close"), step);
        }
        QCOMPARE(fileBytes(traces + "/read-1.out"),
                 kHeld.join(QLatin1Char('\n')).toLatin1() + "\n");
        // The known configuration went to the board and was read back, then the held one.
        QVERIFY(fileBytes(traces + "/write-known.trace").contains("\"WM01.06.00.02.13.88.|\""));
        QVERIFY(QRegularExpression(QStringLiteral(R"(\n +\d+ telemetry frames in 5 seconds)"))
                    .match(run.out)
                    .hasMatch());
        QCOMPARE(storedRows(store), numbered(kHeld));

        QVERIFY2(lostRun.code == 2, qPrintable(lostRun.out + lostRun.err));
        QVERIFY(lostRun.out.contains(QLatin1String("COULD NOT RESTORE the board's nine commands")));
        const QString kept = dir.filePath(QStringLiteral("lost/kept.txt"));
        QVERIFY(lostRun.out.contains("--from " + kept));
        QCOMPARE(fileBytes(kept), kHeld.join(QLatin1Char('\n')).toLatin1() + "\n");
        QVERIFY(storedRows(lostStore) != numbered(kHeld)); // the known configuration stayed
    }
};

QTEST_GUILESS_MAIN(CtlHardwareScriptTest)
#include "hardware_script_test.moc"
