// The packet rules before anything is sent: write, send and configs check against a table of
// texts that keep them and texts that break them. A refused text reaches no board: its peer
// has received nothing when vantrelctl ends. --force sends it anyway, with a warning.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "peer_board.h"
#include "pty_peer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the table. `name` only labels a failing run; `rule` is the exact end of the error
// message, after the quoted text, so a change of wording in vantrelctl has to be made here too.
struct TextCase {
    const char* name;
    QString text;
    QString rule; // empty: the text keeps the rules
};

// Positions matter: configsCheck() names its sections CASE_0 to CASE_9 after them and picks out
// CASE_0 as one that keeps the rules and CASE_3 as the three-byte one, so new cases belong at the
// end. Eleven bytes break two rules, being odd and above ten, and the message expected is the one
// about the even number; twelve bytes get past that and meet the maximum. Character positions
// count from 1: in "01.0G" the G is character 5.
const QList<TextCase> kCases{
    {"six bytes", "01.03.00.24.00.01.|", ""},
    {"no dot before the bar", "01.06.00.01|", ""},
    {"ten bytes", "01.02.03.04.05.06.07.08.09.0A.|", ""},
    {"odd count", "01.33.0A|", "holds 3 bytes; a packet holds an even number of bytes"},
    {"11 bytes", "01.02.03.04.05.06.07.08.09.0A.0B.|",
     "holds 11 bytes; a packet holds an even number of bytes"},
    {"12 bytes", "01.02.03.04.05.06.07.08.09.0A.0B.0C.|",
     "holds 12 bytes; a packet holds at most 10"},
    {"no bar", "01.03.00.24.00.01.", "does not end in \"|\""},
    {"bad hex", "01.0G.00.24|", "is not hex bytes of two digits separated by \".\" (character 5)"},
    {"a word", "hello|", "is not hex bytes of two digits separated by \".\" (character 1)"},
    {"empty", "", "is empty; a packet is hex bytes ending in \"|\""},
};

} // namespace

class PacketRulesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The board's nine commands with row 3 replaced.
    QStringList withRow3(const QString& text) const {
        // Row 3 is index 2. The other eight rows must keep the rules, since the expected messages
        // name command 3 and no other.
        QStringList rows = PeerBoard::defaultCommands();
        rows[2] = text;
        return rows;
    }

    // Writes the rows one to a line and returns the path for --from. An empty row becomes a blank
    // line, so the file still has nine lines and the rows after it keep their numbers.
    QString nineFile(const QString& name, const QStringList& rows) const {
        const QString path = dir.filePath(name);
        writeFileBytes(path, rows.join(QLatin1Char('\n')).toUtf8() + "\n");
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Every case through write and send at once, each against a board of its own.
    void writeAndSend() {
        // Peer and board are held by pointer so that their addresses stay the same when a Run
        // moves into the vector or the vector grows; the responder keeps the board's address.
        struct Run {
            QString what;
            QString text;
            QString rule;
            std::unique_ptr<PtyPeer> peer;
            std::unique_ptr<PeerBoard> board;
        };
        // Run i and command line i are pushed together, and the results below are matched to them
        // by that index.
        std::vector<Run> runs;
        std::vector<QStringList> lines;
        for (qsizetype i = 0; i < kCases.size(); ++i) {
            const TextCase& c = kCases[i];
            for (const QString& command : {QStringLiteral("write"), QStringLiteral("send")}) {
                Run run{command + QStringLiteral(": ") + QLatin1String(c.name), c.text, c.rule,
                        std::make_unique<PtyPeer>(), std::make_unique<PeerBoard>()};
                PeerBoard* board = run.board.get();
                run.peer->setResponder([board](const QByteArray& r) { return board->answer(r); });
                QStringList arguments{command, "-p", run.peer->slavePath()};
                // write needs nine rows from a file, and each case has its own file name because
                // the runs overlap; send takes the text as its argument.
                if (command == QLatin1String("write"))
                    arguments << "--from"
                              << nineFile(QStringLiteral("case%1").arg(i), withRow3(c.text));
                else
                    arguments << c.text;
                lines.push_back(arguments);
                runs.push_back(std::move(run));
            }
        }
        const std::vector<CtlRun> ended = runCtlAtOnce(lines);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& run = runs[i];
            const CtlRun& ctl = ended[i];
            // Taken before the peer is destroyed. Resetting the peer while its board still lives
            // leaves the responder no chance to use a dead board.
            const QByteArray received = run.peer->received();
            run.peer.reset();
            const QString context = run.what + QStringLiteral(": ") + ctl.err;
            if (run.rule.isEmpty()) {
                QVERIFY2(ctl.code == ExitCode::kDone, qPrintable(context));
                QVERIFY2(!received.isEmpty(), qPrintable(context));
                continue;
            }
            const bool write = run.what.startsWith(QLatin1String("write"));
            QVERIFY2(ctl.code == ExitCode::kUsage, qPrintable(context));
            // For write and the three-byte text the first line is: vantrelctl: command 3
            // "01.33.0A|" holds 3 bytes; a packet holds an even number of bytes. send has one text
            // only and so names no command number.
            QCOMPARE(ctl.err,
                     QStringLiteral("vantrelctl: %1\"%2\" %3\n"
                                    "vantrelctl: %4 (--force sends it anyway)\n")
                         .arg(write ? QStringLiteral("command 3 ") : QString(), run.text, run.rule,
                              write ? QStringLiteral("nothing written")
                                    : QStringLiteral("nothing sent")));
            QVERIFY2(ctl.out.isEmpty(), qPrintable(context));
            QVERIFY2(received.isEmpty(), qPrintable(context + QString::fromLatin1(received)));
        }
    }

    void configsCheck() {
        QByteArray ini;
        for (qsizetype i = 0; i < kCases.size(); ++i) {
            ini += QStringLiteral("[CASE_%1]\r\n").arg(i).toLatin1();
            // cfg.ini swaps rows 5 and 6 in its keys; row 3 is CMD_3.
            const QStringList rows = withRow3(kCases[i].text);
            // Index key - 1 gives the row: CMD_5 takes rows[5], which is row 6, and CMD_6 takes
            // rows[4].
            const int rowOfKey[] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
            for (int key = 1; key <= 9; ++key)
                ini += QStringLiteral("CMD_%1=%2\r\n")
                           .arg(key)
                           .arg(rows[rowOfKey[key - 1] - 1])
                           .toLatin1();
        }
        const QString cfg = dir.filePath(QStringLiteral("cfg.ini"));
        QVERIFY(writeFileBytes(cfg, ini));

        const CtlRun all = runCtl({"configs", "check", "--cfg", cfg});
        // One broken command makes the whole check end with the usage code, though the output
        // still lists each configuration, the good ones as ok.
        QCOMPARE(all.code, int(ExitCode::kUsage));
        QStringList expected;
        int broken = 0;
        for (qsizetype i = 0; i < kCases.size(); ++i) {
            const TextCase& c = kCases[i];
            if (c.rule.isEmpty()) {
                expected << QStringLiteral("CASE_%1: ok").arg(i);
            } else {
                expected
                    << QStringLiteral("CASE_%1: command 3 \"%2\" %3").arg(i).arg(c.text, c.rule);
                ++broken;
            }
        }
        QCOMPARE(outputLines(all.out), expected);
        // With this table: 7 of the 90 commands, ten sections of nine with one broken row in seven
        // of them.
        QCOMPARE(all.err,
                 QStringLiteral("vantrelctl: %1 of the %2 commands break the packet rules\n")
                     .arg(broken)
                     .arg(kCases.size() * 9));

        // One configuration, by name (its row 8 keeps the maximum-current form).
        const CtlRun good = runCtl({"configs", "check", "CASE_0", "--cfg", cfg});
        QCOMPARE(good.code, int(ExitCode::kDone));
        QCOMPARE(good.out, QStringLiteral("CASE_0: ok\n"));
        // CASE_3 suits the literal JSON because its rule has no quotation mark that would need
        // escaping.
        const CtlRun json = runCtl({"configs", "check", "CASE_3", "--cfg", cfg, "--json"});
        QCOMPARE(json.code, int(ExitCode::kUsage));
        QCOMPARE(json.out,
                 QStringLiteral("[{\"broken\":[{\"row\":3,\"rule\":\"%1\",\"text\":\"01.33.0A|\"}],"
                                "\"name\":\"CASE_3\"}]\n")
                     .arg(kCases[3].rule));
        const CtlRun unknown = runCtl({"configs", "check", "NONE", "--cfg", cfg});
        QCOMPARE(unknown.code, int(ExitCode::kUsage));
        QVERIFY2(unknown.err.contains(QStringLiteral("no configuration \"NONE\"")),
                 qPrintable(unknown.err));
    }

    // --force sends a text that breaks the rules, and says so.
    void forceSendsAnyway() {
        PtyPeer peer;
        PeerBoard board;
        peer.setResponder([&board](const QByteArray& r) { return board.answer(r); });
        const CtlRun send = runCtl({"send", "01.33.0A|", "--force", "-p", peer.slavePath()});
        QCOMPARE(send.code, int(ExitCode::kDone));
        QCOMPARE(send.err,
                 QStringLiteral("vantrelctl: warning: \"01.33.0A|\" holds 3 bytes; a packet "
                                "holds an even number of bytes; sent as given (--force)\n"));
        QCOMPARE(send.out, QStringLiteral("reply: TS>r: 00 00\ncode: 0000\n"));

        const QString from =
            nineFile(QStringLiteral("forced"), withRow3(QStringLiteral("01.33.0A|")));
        const CtlRun write = runCtl({"write", "--from", from, "--force", "-p", peer.slavePath()});
        QCOMPARE(write.code, int(ExitCode::kDone));
        QVERIFY2(
            write.err.startsWith(QStringLiteral("vantrelctl: warning: command 3 \"01.33.0A|\"")),
            qPrintable(write.err));
        QCOMPARE(board.stored, withRow3(QStringLiteral("01.33.0A|")));
        // Both runs talk to the same peer, so its record begins with the bytes of send and goes on
        // with the first row of write.
        QVERIFY(peer.received().startsWith("TS01.33.0A|WC01.03.00.00.00.01.|"));
    }
};

QTEST_GUILESS_MAIN(PacketRulesTest)
#include "packet_rules_test.moc"
