// vantrelctl as an engineer's script runs it: the real executable against the simulated board
// on a pseudo-terminal, or against a silent far end, with its output, JSON and exit codes.

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "file_bytes.h"
#include "pty_peer.h"
#include "simulated_board_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// What one run of vantrelctl left behind. `code` is -1 when the run crashed or had to be killed, a
// value that no test expects.
struct CtlRun {
    int code = -1;
    QString out;
    QString err;
};

// The board's commands as it holds them at start, rows 1 to 9.
const QStringList kDefaultCommands{
    "01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
    "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
    "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};

// A configuration in cfg.ini's own numbering: CMD_5 is row 6, CMD_6 row 5.
QByteArray configurationSection(const QString& name, const QStringList& rows) {
    // Index key - 1 gives the row, so key 5 writes rows[5] (row 6) and key 6 writes rows[4] (row
    // 5). The result is compared byte for byte with a saved cfg.ini, so its spacing and CR LF line
    // ends count.
    const int rowOfKey[] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
    QByteArray section = "[" + name.toLatin1() + "]\r\n";
    for (int key = 1; key <= 9; ++key)
        section +=
            QStringLiteral("CMD_%1=%2\r\n").arg(key).arg(rows[rowOfKey[key - 1] - 1]).toLatin1();
    return section;
}

// Only the one empty piece after the last line end is dropped: "a\nb\n" gives two lines and empty
// output gives none, while a blank line in the middle stays and fails a comparison.
QStringList lines(const QString& text) {
    QStringList result = text.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.back().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

// The tests share one temporary folder, and init() clears cfg.ini and the trace in it before each
// of them. Runs whose result alone matters go through ctl(), which blocks until vantrelctl ends;
// the tests that must act while it runs, by ending the board or sending a signal, start a QProcess
// of their own.
class CtlProcessTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Only a path: the file exists once a test or vantrelctl writes it, and several tests check
    // that it was not made.
    QString cfg;
    QString trace;

    // Runs vantrelctl to its end and collects its output. The arguments go as a list with no shell
    // between, so the "|" in a packet needs no quoting.
    CtlRun ctl(const QStringList& arguments, int timeoutMs = 30000) {
        QProcess process;
        process.start(QStringLiteral(VANTRELCTL_PATH), arguments);
        CtlRun run;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            run.err = QStringLiteral("vantrelctl did not finish");
            return run;
        }
        // exitCode() means nothing after a crash, hence the -1 in its place.
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // A board at full speed that records every byte it receives in `trace`.
    QStringList quickBoard(const QStringList& more = {}) const {
        // `more` comes last, after the fixed options. Telemetry is set to 0 here; the tests that
        // need frames start their board with an interval of 20 ms instead.
        return QStringList{"--no-link", "--no-pacing", "--telemetry-ms", "0", "--trace", trace} +
               more;
    }

    // The board writes the trace in its own process, so a test that expects certain bytes polls
    // this with qWaitFor instead of reading it once.
    QByteArray sentToBoard() const { return fileBytes(trace, QByteArray()); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        cfg = dir.filePath(QStringLiteral("cfg.ini"));
        trace = dir.filePath(QStringLiteral("received"));
    }

    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees the cfg.ini or trace of the row before.
    void init() {
        QFile::remove(cfg);
        QFile::remove(trace);
    }

    // Help is checked against the program's own tables, so a new command or option is covered
    // without a change here.
    void helpForEveryCommand() {
        const CtlRun general = ctl({"--help"});
        QCOMPARE(general.code, ExitCode::kDone);
        for (const QString& command : ctlCommands()) {
            QVERIFY2(general.out.contains(QStringLiteral("  ") + command), qPrintable(command));
            const CtlRun one = ctl({command, "--help"});
            QCOMPARE(one.code, ExitCode::kDone);
            QVERIFY2(one.out.startsWith(QStringLiteral("Usage: vantrelctl ") + command),
                     qPrintable(one.out));
            QVERIFY(one.out.contains(QStringLiteral("Exit status")));
            // The options it takes, and only those.
            QStringList expected;
            // Built in table order, and the lists are compared in order: help has to list the
            // options as the table does.
            for (const CtlOption& option : ctlOptionTable()) {
                if (takesOption(*findCtlCommand(command), option))
                    expected << option.names;
            }
            // Finds option lines by their two leading spaces and a dash. A line that starts "  -x,
            // --long" is captured as "-x, --long" and split into two names below; multiline mode
            // lets ^ match at each line rather than only at the start of the text.
            static const QRegularExpression listed(QStringLiteral("^  (-[-\\w]+(?:, --[-\\w]+)?)"),
                                                   QRegularExpression::MultilineOption);
            QStringList options;
            for (auto it = listed.globalMatch(one.out); it.hasNext();)
                options << it.next().captured(1).split(QStringLiteral(", "));
            QCOMPARE(options, expected);
        }
        const CtlRun version = ctl({"--version"});
        QCOMPARE(version.code, ExitCode::kDone);
        QVERIFY(version.out.startsWith(QStringLiteral("vantrelctl ")));
    }

    // PORT names no device. These runs must fail on their arguments before a port is opened, which
    // is why the exit code is the usage one and not the port one.
    void usageErrorsSendNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << "a command is needed";
        QTest::newRow("unknown command") << QStringList{"flash"} << "unknown command \"flash\"";
        QTest::newRow("unknown option")
            << QStringList{"version", "--fast"} << "unknown option --fast";
        QTest::newRow("no port") << QStringList{"read"} << "read needs the board's port";
        QTest::newRow("option of another command")
            << QStringList{"read", "-p", "PORT", "--verify"} << "--verify is no option of read";
        // write takes exactly one source: this row gives none and the next gives two, and both get
        // the same message.
        QTest::newRow("write without a source")
            << QStringList{"write", "-p", "PORT"}
            << "write needs either --config NAME or --from FILE";
        QTest::newRow("write with two sources")
            << QStringList{"write", "-p", "PORT", "--config", "A", "--from", "f"}
            << "write needs either --config NAME or --from FILE";
        // A bare number is a row and not a packet text, so it needs --config to say whose row 6 is
        // meant.
        QTest::newRow("row without configuration")
            << QStringList{"send", "6", "-p", "PORT"} << "row 6 is taken from a configuration";
        QTest::newRow("bad baud rate") << QStringList{"version", "-p", "PORT", "--baud", "fast"}
                                       << "--baud needs a whole number";
        QTest::newRow("bad parity")
            << QStringList{"version", "-p", "PORT", "--parity", "red"} << "--parity takes one of";
        QTest::newRow("value missing") << QStringList{"version", "-p"} << "-p needs a value";
        QTest::newRow("replace without save")
            << QStringList{"read", "-p", "PORT", "--replace"} << "--replace goes with --save NAME";
    }

    void usageErrorsSendNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CtlRun run = ctl(arguments);
        QCOMPARE(run.code, ExitCode::kUsage);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // Without cfg.ini there is nothing to list or check, and standard error says why; no
    // file is made.
    void configsWithoutCfgIni() {
        // A missing cfg.ini is no failure for either form: the exit code is that of success, and
        // with --json below the output is still an array that a script can parse.
        for (const QStringList& arguments :
             {QStringList{"configs"}, QStringList{"configs", "check"}}) {
            const CtlRun run = ctl(arguments + QStringList{"--cfg", cfg});
            QCOMPARE(run.code, ExitCode::kDone);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, QStringLiteral("vantrelctl: %1 does not exist: no configurations "
                                             "yet (--cfg FILE names another cfg.ini)\n")
                                  .arg(cfg));
        }
        QCOMPARE(ctl({"configs", "--json", "--cfg", cfg}).out, QStringLiteral("[]\n"));
        QVERIFY(!QFile::exists(cfg));
    }

    void portsListsARunningSimulatedBoard() {
        // Announced where the configurator's settings dialog looks: the test's own folder.
        SimulatedBoardProcess board({"--no-pacing", "--telemetry-ms", "0"});
        QVERIFY(!board.portName().isEmpty());
        const BoardDirectoryOverride boards(board.announceDirectory());
        QString link;
        // The board may announce itself a little after its port name is known, so the list is
        // asked for again for up to 5 s. Matching the link's target with the port picks this board
        // and no other simulated one.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const CtlRun run = ctl({"ports", "--json"});
                for (const QJsonValue& port : QJsonDocument::fromJson(run.out.toUtf8()).array()) {
                    const QJsonObject entry = port.toObject();
                    if (entry["simulated"].toBool() &&
                        QFileInfo(entry["name"].toString()).symLinkTarget() == board.portName())
                        link = entry["name"].toString();
                }
                return !link.isEmpty();
            },
            5000));
        const CtlRun text = ctl({"ports"});
        QCOMPARE(text.code, ExitCode::kDone);
        QVERIFY(lines(text.out).contains(link + QStringLiteral("\tsimulated Vantrel board")));
        // The listed name is what -p takes.
        const CtlRun version = ctl({"version", "-p", link});
        QCOMPARE(version.code, ExitCode::kDone);
        QCOMPARE(version.out, QStringLiteral("Vantrel SIM v1.0\n"));
    }

    void versionLinkAndAddress() {
        // 042 has a leading zero, which shows that the address travels as text; a number would
        // come out as 42.
        SimulatedBoardProcess board(quickBoard({"--address", "042"}));
        const QString port = board.portName();
        QVERIFY(!port.isEmpty());

        CtlRun run = ctl({"version", "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(run.out, QStringLiteral("Vantrel SIM v1.0\n"));
        run = ctl({"version", "-p", port, "--json"});
        const QJsonObject version = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(version["version"].toString(), QStringLiteral("Vantrel SIM v1.0"));
        // The raw reply keeps its closing "|", which the version shown to the user lacks.
        QCOMPARE(version["reply"].toObject()["text"].toString(),
                 QStringLiteral("Vantrel SIM v1.0|"));

        // The trace expected at the end splits by run: TC for each of the two version runs, 1 for
        // link, and A for each of the two address runs. The output of link is not checked here, so
        // the trace is the evidence that it sent its request.
        run = ctl({"link", "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        run = ctl({"address", "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(run.out, QStringLiteral("042\n"));
        run = ctl({"address", "-p", port, "--json"});
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8())["address"]["text"].toString(),
                 QStringLiteral("042"));

        // Exactly the configurator's requests went out, and nothing else.
        QVERIFY2(QTest::qWaitFor([&] { return sentToBoard() == "TCTC1AA"; }, 3000),
                 sentToBoard().constData());
    }

    void sendRowsAndTexts() {
        // Saved in capitals and asked for as both vesper and VESPER below: names are found without
        // regard to case.
        QVERIFY(writeFileBytes(cfg, configurationSection("VESPER", kDefaultCommands)));
        SimulatedBoardProcess board(quickBoard());
        const QString port = board.portName();

        // A literal command text that is none of the board's commands: code 0000.
        CtlRun run = ctl({"send", "01.03.00.99.00.01.|", "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(lines(run.out), (QStringList{"reply: TS>r: 00 00", "code: 0000"}));

        // Forward from the configuration runs the drive; the read-frequency row then shows
        // the frequency and speed that its code stands for, in the window's number format.
        QCOMPARE(ctl({"send", "2", "--config", "vesper", "--cfg", cfg, "-p", port}).code,
                 ExitCode::kDone);
        // Gives the drive time to leave 0 Hz; asked at once, the read could give code 0000 and
        // fail the hz > 0 check.
        QTest::qWait(300);
        run = ctl({"send", "6", "--config", "VESPER", "--cfg", cfg, "-p", port, "--json"});
        QCOMPARE(run.code, ExitCode::kDone);
        const QJsonObject reply = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(reply["request"].toString(), QStringLiteral("TS01.03.00.24.00.01.|"));
        // The code is hex in hundredths of a hertz: 0064 is 100, so 1 Hz.
        const double hz = reply["code"].toString().toInt(nullptr, 16) * 0.01;
        QVERIFY2(hz > 0, qPrintable(run.out));
        // QCOMPARE on doubles allows a tiny relative difference, so it cannot see an error in the
        // last digit; the text comparison below does that.
        QCOMPARE(reply["frequency_hz"].toDouble(), hz);
        // The number as the decimal of the code's hundredths, without a tail of 17 digits.
        const double hundredths = reply["code"].toString().toInt(nullptr, 16) / 100.0;
        // Code 0023 (35) shows the difference: 35 * 0.01 prints as 0.35000000000000003, 35 / 100.0
        // as 0.35. The comma after the number keeps 0.35 from matching the start of the longer
        // form.
        QVERIFY2(run.out.contains(QStringLiteral("\"frequency_hz\":") +
                                  QString::number(hundredths, 'g', QLocale::FloatingPointShortest) +
                                  u','),
                 qPrintable(run.out));
        // Rounded to five decimals: 1 Hz / 0.0166666667 is 59.99999988, which becomes 60.
        QCOMPARE(reply["speed_rpm"].toDouble(), qRound64(hz / 0.0166666667 * 1e5) / 1e5);

        run = ctl({"send", "7", "--config", "VESPER", "--cfg", cfg, "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        // Three lines: the reply, the code and the current. Below, mid(6) skips "code: " and
        // mid(11) skips "current_a: ". Code 0064 (100) would be about 0.0549 A.
        const QStringList current = lines(run.out);
        QCOMPARE(current.size(), 3);
        QVERIFY2(current[2].startsWith(QStringLiteral("current_a: ")), qPrintable(run.out));
        const double amperes = current[1].mid(6).toInt(nullptr, 16) * 0.0005494505494505495;
        QCOMPARE(current[2].mid(11).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                 amperes);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return sentToBoard() == "TS01.03.00.99.00.01.|TS01.06.00.01.00.01.|"
                                        "TS01.03.00.24.00.01.|TS01.03.00.27.00.01.|";
            },
            3000));
    }

    void readPrintsTheStoredCommandsAndSavesThem() {
        SimulatedBoardProcess board(quickBoard());
        const QString port = board.portName();
        CtlRun run = ctl({"read", "-p", port});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(lines(run.out), kDefaultCommands);
        QVERIFY(run.err.isEmpty()); // no progress line when standard error is no terminal

        run = ctl({"read", "-p", port, "--save", "FROM_BOARD", "--cfg", cfg, "--json"});
        QCOMPARE(run.code, ExitCode::kDone);
        const QJsonObject read = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(read["commands"].toVariant().toStringList(), kDefaultCommands);
        QCOMPARE(read["replies"].toArray().at(0)["text"].toString(),
                 QStringLiteral("R1>  01.03.00.00.00.01.7C 09"));
        // The rows are saved in cfg.ini's key order, so row 5 of the board goes into CMD_6.
        QCOMPARE(fileBytes(cfg), configurationSection("FROM_BOARD", kDefaultCommands));

        run = ctl({"configs", "--cfg", cfg});
        QCOMPARE(run.out, QStringLiteral("FROM_BOARD\n"));
        run = ctl({"configs", "show", "from_board", "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(lines(run.out), kDefaultCommands);

        // A configuration of that name stays unless the user says to replace it; the board
        // is not asked either.
        const QByteArray before = fileBytes(cfg);
        QFile::remove(trace);
        // The name differs from the saved one only in case and still counts as taken.
        run = ctl({"read", "-p", port, "--save", "from_board", "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kUsage);
        QVERIFY2(run.err.contains(QStringLiteral("add --replace")), qPrintable(run.err));
        QCOMPARE(fileBytes(cfg), before);
        QTest::qWait(100);
        QCOMPARE(sentToBoard(), QByteArray());
        // The board still holds the same commands, so replacing must give the same bytes: no
        // second section, no changed order.
        run = ctl({"read", "-p", port, "--save", "FROM_BOARD", "--replace", "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(fileBytes(cfg), before);
    }

    void writeVerifiesWhatTheBoardKept() {
        // Rows 5 and 8 differ from what the board holds at start, so a write that changed nothing
        // could not verify.
        QStringList commands = kDefaultCommands;
        commands[4] = QStringLiteral("01.06.00.02.09.C4.|"); // set frequency 25 Hz
        commands[7] = QStringLiteral("01.33.14|");
        QVERIFY(writeFileBytes(cfg, configurationSection("NEW", commands)));
        SimulatedBoardProcess board(quickBoard());
        const QString port = board.portName();

        CtlRun run = ctl({"write", "-p", port, "--config", "NEW", "--cfg", cfg, "--verify"});
        QCOMPARE(run.code, ExitCode::kDone);
        QCOMPARE(run.out, QStringLiteral("verified: the board holds the nine commands written\n"));
        QByteArray writes;
        // The prefix picks the row the board stores to: index 0 is row 1, so WM at index 4 is row
        // 5, the set frequency.
        const char* prefixes[] = {"WC", "WV", "WB", "WN", "WM", "WF", "WG", "WH", "WJ"};
        for (int row = 0; row < 9; ++row)
            writes += prefixes[row] + commands[row].toLatin1();
        // A tenth write follows the nine: row 2 once more, under WW. The JSON check further down
        // counts it too.
        writes += "WW" + commands[1].toLatin1();
        // The read-back requests come after the last write, so --verify compares the finished
        // state.
        QVERIFY(
            QTest::qWaitFor([&] { return sentToBoard() == writes + "R1R2R3R4R5R6R7R8R9"; }, 3000));
        QCOMPARE(lines(ctl({"read", "-p", port}).out), commands);

        // The same nine from a file, as `read` prints them; CR LF line ends are taken too.
        const QString from = dir.filePath(QStringLiteral("nine.txt"));
        QVERIFY(
            writeFileBytes(from, kDefaultCommands.join(QStringLiteral("\r\n")).toUtf8() + "\r\n"));
        run = ctl({"write", "-p", port, "--from", from, "--verify", "--json"});
        QCOMPARE(run.code, ExitCode::kDone);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json["verified"].toBool(), true);
        QCOMPARE(json["writes"].toArray().size(), 10);
        QCOMPARE(json["writes"].toArray().at(9)["request"]["text"].toString(),
                 QStringLiteral("WW") + kDefaultCommands[1]);
        QCOMPARE(json["writes"].toArray().at(0)["reply"]["text"].toString(), QStringLiteral("OK"));
        QCOMPARE(lines(ctl({"read", "-p", port}).out), kDefaultCommands);
    }

    // The two faults verification exists for: the board acknowledges and keeps its old
    // commands (write-protect jumper left off), or one write is lost on the line.
    void verifyFindsWhatTheBoardDidNotKeep_data() {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QList<int>>("differingRows");
        QTest::newRow("write-protected")
            << QStringList{"--write-protect"} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("set frequency lost") << QStringList{"--drop-write", "WM"} << QList<int>{5};
    }

    void verifyFindsWhatTheBoardDidNotKeep() {
        QFETCH(QStringList, fault);
        QFETCH(QList<int>, differingRows);
        // Replaces "01." wherever it occurs, so 01.03.00.00.00.01.| becomes 02.03.00.00.00.02.|.
        // Each of the nine rows then differs from its default, and a row the board failed to keep
        // is bound to show.
        QStringList commands;
        for (const QString& text : kDefaultCommands)
            commands << QString(text).replace(QStringLiteral("01."), QStringLiteral("02."));
        const QString from = dir.filePath(QStringLiteral("station2.txt"));
        QVERIFY(writeFileBytes(from, commands.join(QLatin1Char('\n')).toUtf8() + "\n"));
        {
            SimulatedBoardProcess board(quickBoard(fault));
            const CtlRun run = ctl({"write", "-p", board.portName(), "--from", from, "--verify"});
            QCOMPARE(run.code, ExitCode::kVerifyFailed);
            QStringList expected;
            // With WM lost the one line is: row 5: written "02.06.00.02.13.88.|", read back
            // "01.06.00.02.13.88.|".
            for (const int row : differingRows)
                expected << QStringLiteral("row %1: written \"%2\", read back \"%3\"")
                                .arg(row)
                                .arg(commands[row - 1], kDefaultCommands[row - 1]);
            QCOMPARE(lines(run.out), expected);
            QVERIFY2(run.err.contains(
                         QStringLiteral("%1 of 9 commands differ").arg(differingRows.size())),
                     qPrintable(run.err));
        }
        // A board of its own: a lost write is lost once.
        SimulatedBoardProcess board(quickBoard(fault));
        const CtlRun run =
            ctl({"write", "-p", board.portName(), "--from", from, "--verify", "--json"});
        QCOMPARE(run.code, ExitCode::kVerifyFailed);
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json["verified"].toBool(), false);
        QCOMPARE(json["differences"].toArray().size(), differingRows.size());
        QCOMPARE(json["differences"].toArray().at(0)["row"].toInt(), differingRows.first());
    }

    // EIGHT, EURO and EMPTY are keys, not file names: the test writes the file for each and puts
    // its path in the key's place. The port and --cfg are added there as well.
    void refusedInputWritesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown configuration")
            << QStringList{"write", "--config", "MISSING"} << "no configuration \"MISSING\"";
        QTest::newRow("row of an unknown configuration")
            << QStringList{"send", "3", "--config", "MISSING"} << "no configuration \"MISSING\"";
        QTest::newRow("text outside Windows-1251")
            << QStringList{"send", QStringLiteral("01.06.ä.|")} << "Windows-1251 cannot hold";
        QTest::newRow("file of eight lines")
            << QStringList{"write", "--from", "EIGHT"} << "holds 8 lines; it needs nine";
        QTest::newRow("file with a character outside Windows-1251")
            << QStringList{"write", "--from", "EURO"} << "command 3 holds \"ä\"";
        QTest::newRow("nine empty commands")
            << QStringList{"write", "--from", "EMPTY"} << "all nine commands are empty";
        QTest::newRow("name that would break cfg.ini")
            << QStringList{"read", "--save", "A]B"} << "would break cfg.ini";
    }

    void refusedInputWritesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QVERIFY(writeFileBytes(cfg, configurationSection("KEPT", kDefaultCommands)));
        const QByteArray before = fileBytes(cfg);
        QStringList euro = kDefaultCommands;
        euro[2] = QStringLiteral("01.ä.|");
        const QHash<QString, QStringList> files{{"EIGHT", kDefaultCommands.mid(0, 8)},
                                                {"EURO", euro},
                                                {"EMPTY", QStringList(9, QString())}};
        // By reference, so that a key turns into a path in the list itself; arguments that are no
        // key pass unchanged.
        for (QString& argument : arguments) {
            if (files.contains(argument)) {
                const QString path = dir.filePath(argument);
                QVERIFY(
                    writeFileBytes(path, files[argument].join(QLatin1Char('\n')).toUtf8() + "\n"));
                argument = path;
            }
        }
        SimulatedBoardProcess board(quickBoard());
        const CtlRun run = ctl(arguments + QStringList{"-p", board.portName(), "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kUsage);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(fileBytes(cfg), before);
        // A byte sent by mistake would need a moment to reach the trace; checking at once could
        // miss it.
        QTest::qWait(100);
        QCOMPARE(sentToBoard(), QByteArray());
    }

    void portFailures() {
        // No such device.
        CtlRun run = ctl({"version", "-p", dir.filePath(QStringLiteral("ttyNONE"))});
        QCOMPARE(run.code, ExitCode::kPort);
        // The number is the system's error code: 2 is no such file, and 16 further down is a busy
        // device.
        QVERIFY2(run.err.startsWith(
                     QStringLiteral("vantrelctl: Unable to open com port (win error code: 2)")),
                 qPrintable(run.err));

        // A port another program holds.
        SimulatedBoardProcess board(quickBoard());
        // QSerialPort opens a port for itself alone, so this object in the test process plays the
        // other program.
        QSerialPort holder;
        holder.setPortName(board.portName());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        // With --save here, a port that cannot be opened must also leave no cfg.ini behind.
        run = ctl({"read", "-p", board.portName(), "--save", "X", "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kPort);
        QVERIFY2(run.err.startsWith(
                     QStringLiteral("vantrelctl: Unable to open com port (win error code: 16)")),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(cfg));
        holder.close();
        QCOMPARE(ctl({"version", "-p", board.portName()}).code, ExitCode::kDone);
    }

    void vanishedBoard() {
        auto board = std::make_unique<SimulatedBoardProcess>(
            QStringList{"--no-link", "--no-pacing", "--telemetry-ms", "20"});
        QProcess monitor;
        monitor.start(QStringLiteral(VANTRELCTL_PATH), {"monitor", "-p", board->portName()});
        QVERIFY(monitor.waitForStarted());
        // One H frame proves that the monitor has the port open and is reading. Each call takes
        // the output read so far, so a frame cut in two between calls is missed, but another
        // follows 20 ms later.
        QVERIFY(
            QTest::qWaitFor([&] { return monitor.readAllStandardOutput().contains(",H,"); }, 5000));
        board.reset(); // the board's end of the line goes away
        QVERIFY(monitor.waitForFinished(5000));
        QCOMPARE(monitor.exitCode(), ExitCode::kPort);
        const QString err = QString::fromUtf8(monitor.readAllStandardError());
        QVERIFY2(err.startsWith(
                     QStringLiteral("vantrelctl: ReadFile function failed (win error code: 5)")),
                 qPrintable(err));
    }

    void silentBoard() {
        // A far end that never answers: a wrong port, an unpowered board, a broken cable.
        PtyPeer peer;
        CtlRun run = ctl({"version", "-p", peer.slavePath()});
        QCOMPARE(run.code, ExitCode::kNoAnswer);
        QVERIFY2(run.err.contains(QStringLiteral("did not answer on ") + peer.slavePath()),
                 qPrintable(run.err));
        run = ctl({"read", "-p", peer.slavePath(), "--save", "NOTHING", "--cfg", cfg});
        QCOMPARE(run.code, ExitCode::kNoAnswer);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(cfg));
        // TC is left from the version run on the same peer; R1 to R9 show that read asks for all
        // nine rows although the first stays unanswered.
        QVERIFY(peer.received().endsWith("TCR1R2R3R4R5R6R7R8R9"));
    }

    void monitorPrintsTelemetryAsCsv() {
        SimulatedBoardProcess board({"--no-link", "--no-pacing", "--telemetry-ms", "20"});
        const QString port = board.portName();
        QCOMPARE(ctl({"send", "01.06.00.01.00.01.|", "-p", port}).code, ExitCode::kDone); // forward
        // 1.5 s at one frame each 20 ms leaves room for about 75 frames; asking for 20 allows for
        // a slow start.
        const CtlRun run = ctl({"monitor", "-p", port, "--seconds", "1.5"});
        QCOMPARE(run.code, ExitCode::kDone);
        const QStringList csv = lines(run.out);
        // value(0) gives an empty string when nothing was printed, so the check fails instead of
        // indexing past the end.
        QCOMPARE(csv.value(0), QStringLiteral("time,frame,frequency_hz,current_a,status"));
        int hFrames = 0;
        int statusFrames = 0;
        double lastFrequency = 0;
        // An H line has a time with milliseconds and a zone, two numbers and an empty status; an E
        // line has the two numbers empty and status 01. A line that fits neither ends the test.
        const QRegularExpression h(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d),H,-?[\d.]+,-?[\d.]+,$)"));
        const QRegularExpression status(QStringLiteral(R"(^[^,]+,E,,,01$)"));
        for (const QString& line : csv.mid(1)) {
            if (h.match(line).hasMatch()) {
                ++hFrames;
                lastFrequency = line.section(QLatin1Char(','), 2, 2).toDouble();
            } else if (status.match(line).hasMatch()) {
                ++statusFrames;
            } else {
                QFAIL(qPrintable(QStringLiteral("not a telemetry line: ") + line));
            }
        }
        QVERIFY2(hFrames >= 20, qPrintable(run.out));
        QVERIFY2(statusFrames >= 1, qPrintable(run.out));
        // The drive runs up from 0 Hz: the last frequency read is above it. (The last line
        // may be a status frame, which has no frequency.)
        QVERIFY2(lastFrequency > 0, qPrintable(run.out));
    }

    void ctrlCReleasesThePort_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A monitor without --seconds runs until Ctrl+C, which is its normal end.
        QTest::newRow("monitor") << QStringList{"monitor"} << int(ExitCode::kDone);
        // The version query of the window's timing waits 2.57 s: Ctrl+C ends it at once.
        QTest::newRow("version") << QStringList{"version", "--reply-gap", "0"}
                                 << int(ExitCode::kInterrupted);
    }

    void ctrlCReleasesThePort() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        PtyPeer peer;
        // A request of "1" gets an H frame back; others, such as the TC of version, get nothing,
        // which leaves that run waiting for its reply.
        peer.setResponder([](const QByteArray& request) {
            return request == "1" ? QByteArray("H\x01\x02\x03") : QByteArray();
        });
        QProcess process;
        process.start(QStringLiteral(VANTRELCTL_PATH),
                      arguments + QStringList{"-p", peer.slavePath()});
        QVERIFY(process.waitForStarted());
        // A received byte means the port is open and a request is out; the pause then puts the
        // signal in the middle of the wait.
        QVERIFY(peer.waitForBytes(1, 5000));
        QTest::qWait(200);
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(5000));
        // One second is well short of the 2.57 s that version would wait, so a run that sat out
        // its timeout fails here.
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        // A normal exit means the signal was handled; a process killed by SIGINT would be reported
        // as a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        // Released: the port opens again at once.
        QSerialPort again;
        again.setPortName(peer.slavePath());
        QVERIFY(again.open(QIODevice::ReadWrite));
    }
};

QTEST_GUILESS_MAIN(CtlProcessTest)
#include "process_test.moc"
