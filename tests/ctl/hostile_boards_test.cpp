// vantrelctl against boards that answer what they should not: floods, a megabyte a request,
// random bytes, NUL and 0xFF storms, half a reply then silence, a reply of another form,
// writes acknowledged and kept nowhere, telemetry around the replies. For read, read --save,
// write, write --no-verify, version and send: never exit 0 with a wrong result or with a
// claim the program did not check; the exit code and the message of each; cfg.ini left as
// it was where nothing may be saved. Every board is a pseudo-terminal peer of its own, and
// the runs of one command go at once.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "peer_board.h"
#include "pty_peer.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <random>

namespace {

const QByteArray kH = QByteArray("H\x14\x88\x05", 4);

// A hostile board: what it does on the line, given a fresh peer and the board behind it.
struct Hostile {
    const char* name;
    std::function<void(PtyPeer&, PeerBoard&)> attach;
};

QByteArray repeated(const QByteArray& pattern, int size) {
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += pattern;
    return bytes.left(size);
}

const Hostile kHostiles[] = {
    {"flood",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setFlood([] { return repeated("FLOOD 0123456789 ", 1024); });
     }},
    {"1 MB a request",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setResponder([](const QByteArray&) { return repeated("MEGABYTE ", 1 << 20); });
     }},
    {"random bytes",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setResponder([random = std::mt19937(19)](const QByteArray&) mutable {
             QByteArray bytes(int(random() % 300) + 1, '\0');
             for (char& c : bytes)
                 c = char(random());
             return bytes;
         });
     }},
    {"NUL storm",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setResponder([](const QByteArray&) { return QByteArray(600, '\0'); });
     }},
    {"0xFF storm",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setResponder([](const QByteArray&) { return QByteArray(600, '\xFF'); });
     }},
    {"half a reply, then silence",
     [](PtyPeer& peer, PeerBoard& board) {
         peer.setResponder([&board](const QByteArray& request) {
             const QByteArray reply = board.answer(request);
             return reply.left(reply.size() / 2);
         });
     }},
    {"a reply of another form",
     [](PtyPeer& peer, PeerBoard&) {
         peer.setResponder([](const QByteArray& request) -> QByteArray {
             if (request == "TC")
                 return "TS>r: 00 00";
             if (request.startsWith("TS"))
                 return "R1>  01.06.00.01.7C 07";
             return PeerBoard::version();
         });
     }},
    {"writes acknowledged, nothing kept",
     [](PtyPeer& peer, PeerBoard& board) {
         board.keepWrites = false;
         peer.setResponder([&board](const QByteArray& request) { return board.answer(request); });
     }},
    {"telemetry around and inside the replies",
     [](PtyPeer& peer, PeerBoard& board) {
         peer.setResponder([&board](const QByteArray& request) {
             QByteArray reply = board.answer(request);
             if (reply.size() > 6)
                 reply.insert(6, kH);
             // A status frame before a version would read as part of it (telemetry_test).
             return kH + reply + "E01!" + kH;
         });
     }},
};

// What one command must end with against a board.
struct Expected {
    int code;
    QString message; // in standard error, or for exit 0 the line in standard output
};

} // namespace

class HostileBoardsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString cfg;
    QString nine;
    QStringList written; // what write sends: every command differs from the board's

    QByteArray keptCfg() const {
        return "[KEPT]\r\nCMD_1=01.03.00.00.00.01.|\r\nCMD_2=01.06.00.01.00.01.|\r\n";
    }

    // The command, its arguments but the port, and what each board must get out of it.
    struct Command {
        const char* name;
        QStringList arguments;
        std::function<Expected(const QString& hostile)> expected;
        bool saves = false; // may change cfg.ini when it ends with 0
    };

    QList<Command> commands() const {
        const auto otherAnswer = [](const QString& step) {
            return [step](const QString& hostile) -> Expected {
                if (hostile == QLatin1String("writes acknowledged, nothing kept") ||
                    hostile == QLatin1String("telemetry around and inside the replies"))
                    return {ExitCode::kDone, QString()};
                return {ExitCode::kOtherAnswer, step + QStringLiteral(": the board answered")};
            };
        };
        return {
            {"version", {"version"}, otherAnswer("firmware version (TC)")},
            {"read", {"read"}, otherAnswer("stored command 1 (R1)")},
            {"read --save",
             {"read", "--save", "FROM_BOARD", "--cfg", cfg},
             otherAnswer("stored command 1 (R1)"),
             true},
            {"send", {"send", "01.03.00.24.00.01.|"}, otherAnswer("TS01.03.00.24.00.01.|")},
            {"write",
             {"write", "--from", nine},
             [otherAnswer](const QString& hostile) -> Expected {
                 if (hostile == QLatin1String("writes acknowledged, nothing kept"))
                     return {ExitCode::kVerifyFailed, QStringLiteral("9 of 9 commands differ")};
                 return otherAnswer("reading back stored command 1 (R1)")(hostile);
             }},
            {"write --no-verify",
             {"write", "--from", nine, "--no-verify"},
             [](const QString&) -> Expected {
                 return {ExitCode::kDone, QStringLiteral("sent, not verified")};
             }},
        };
    }

    // For a run that ended with 0: its result is the board's truth.
    static QString wrongResult(const QString& command, const CtlRun& run, const PeerBoard& board,
                               const QStringList& written) {
        const QStringList lines = outputLines(run.out);
        if (command == QLatin1String("version") && run.out != QStringLiteral("Vantrel SIM v1.0\n"))
            return QStringLiteral("printed another version");
        if (command.startsWith(QLatin1String("read")) && lines != board.stored)
            return QStringLiteral("printed other commands than the board's");
        if (command == QLatin1String("send") && !lines.contains(QStringLiteral("code: 0000")))
            return QStringLiteral("printed another code");
        if (command == QLatin1String("write")) {
            if (board.stored != written)
                return QStringLiteral("claimed a write the board did not keep");
            if (!run.out.startsWith(QStringLiteral("verified:")))
                return QStringLiteral("said nothing of the read back");
        }
        if (command == QLatin1String("write --no-verify") &&
            run.out != QStringLiteral("sent, not verified: 10 writes; the board's answers are "
                                      "not checked\n"))
            return QStringLiteral("claimed more than it checked");
        return QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        cfg = dir.filePath(QStringLiteral("cfg.ini"));
        nine = dir.filePath(QStringLiteral("nine.txt"));
        for (const QString& text : PeerBoard::defaultCommands())
            written << QString(text).replace(QStringLiteral("01."), QStringLiteral("02."));
        QVERIFY(writeFileBytes(nine, written.join(QLatin1Char('\n')).toUtf8() + "\n"));
    }

    void noWrongResultAndNoUncheckedClaim() {
        QStringList failures;
        for (const Command& command : commands()) {
            QVERIFY(writeFileBytes(cfg, keptCfg()));
            // A peer and a board for each hostile board; the runs of the command go at once.
            std::vector<std::unique_ptr<PtyPeer>> peers;
            std::vector<std::unique_ptr<PeerBoard>> boards;
            std::vector<QStringList> lines;
            for (const Hostile& hostile : kHostiles) {
                peers.push_back(std::make_unique<PtyPeer>());
                boards.push_back(std::make_unique<PeerBoard>());
                hostile.attach(*peers.back(), *boards.back());
                lines.push_back(command.arguments + QStringList{"-p", peers.back()->slavePath()});
            }
            // read --save into one cfg.ini at once would race: one file for each board.
            if (command.saves) {
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const QString own = cfg + QString::number(i);
                    QVERIFY(writeFileBytes(own, keptCfg()));
                    lines[i].replace(lines[i].indexOf(cfg), own);
                }
            }
            const std::vector<CtlRun> runs = runCtlAtOnce(lines);
            for (std::size_t i = 0; i < runs.size(); ++i) {
                peers[i].reset(); // the peer thread no longer touches the board
                const QString hostile = QLatin1String(kHostiles[i].name);
                const CtlRun& run = runs[i];
                const Expected expected = command.expected(hostile);
                const QString which =
                    QStringLiteral("%1 against \"%2\"").arg(QLatin1String(command.name), hostile);
                const QString got = QStringLiteral(" (exit %1; out: %2; err: %3)")
                                        .arg(run.code)
                                        .arg(run.out.left(300), run.err.left(300));
                if (run.code != expected.code)
                    failures << which + QStringLiteral(": expected exit %1").arg(expected.code) +
                                    got;
                else if (run.code != ExitCode::kDone && !run.err.contains(expected.message))
                    failures << which + QStringLiteral(": expected \"%1\"").arg(expected.message) +
                                    got;
                else if (run.code == ExitCode::kDone) {
                    if (const QString wrong =
                            wrongResult(QLatin1String(command.name), run, *boards[i], written);
                        !wrong.isEmpty())
                        failures << which + QStringLiteral(": ") + wrong + got;
                    if (!expected.message.isEmpty() && !run.out.contains(expected.message))
                        failures << which +
                                        QStringLiteral(": expected \"%1\"").arg(expected.message) +
                                        got;
                }
                if (command.saves) {
                    const QString own = cfg + QString::number(i);
                    const bool saved = fileBytes(own) != keptCfg();
                    if (saved != (run.code == ExitCode::kDone))
                        failures << which + QStringLiteral(": cfg.ini %1")
                                                .arg(saved ? "changed" : "unsaved");
                    if (saved) {
                        const CtlRun show = runCtl({"configs", "show", "FROM_BOARD", "--cfg", own});
                        if (outputLines(show.out) != boards[i]->stored)
                            failures << which + QStringLiteral(": saved other commands");
                    }
                } else if (fileBytes(cfg) != keptCfg()) {
                    failures << which + QStringLiteral(": cfg.ini changed");
                }
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(HostileBoardsTest)
#include "hostile_boards_test.moc"
