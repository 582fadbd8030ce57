// What the build makes from vantrelctl's tables, as a user meets it: the manual pages as
// `man` shows them, the exit statuses in --help, the man page and the README, and the bash
// completion as bash uses it (sourced after bash-completion, its function asked as bash asks
// it when Tab is pressed) against the real vantrelctl, a cfg.ini and a simulated board.

#include "ctl/ctl_commands.h"
#include "ctl/ctl_docs.h"
#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "file_bytes.h"
#include "simulated_board_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kManFolder = QStringLiteral(MAN_FOLDER);

struct Rendered {
    QString text;
    QString warnings;
    int code = -1;
};

// A page as `man` shows it on a terminal of 80 columns.
Rendered renderedPage(const QString& page) {
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    env.insert(QStringLiteral("MAN_DISABLE_SECCOMP"), QStringLiteral("1"));
    man.setProcessEnvironment(env);
    man.start(QStringLiteral("man"), {"--warnings", "-l", kManFolder + u'/' + page});
    Rendered rendered;
    if (!man.waitForFinished(60000))
        return rendered;
    rendered.code = man.exitCode();
    rendered.text = QString::fromUtf8(man.readAllStandardOutput());
    rendered.warnings = QString::fromUtf8(man.readAllStandardError());
    return rendered;
}

// The lines of one section of a rendered page, up to the next heading.
QStringList section(const QString& page, const QString& heading) {
    QStringList lines;
    bool inside = false;
    static const QRegularExpression sectionHeading(QStringLiteral("^[A-Z][A-Z ]+$"));
    for (const QString& line : page.split(u'\n')) {
        if (sectionHeading.match(line).hasMatch()) {
            if (inside)
                break;
            inside = line == heading;
        } else if (inside) {
            lines << line;
        }
    }
    return lines;
}

// Whether a heading stands whole on one line: alone, or with the text after it.
bool onOneLine(const QStringList& lines, const QString& heading) {
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed == heading || trimmed.startsWith(heading + u' '))
            return true;
    }
    return false;
}

using Statuses = QList<std::pair<int, QString>>;

// Entries of a list with a hanging indent: a number at `tagIndent`, its text after it and
// on the lines indented by `textIndent`.
Statuses statusList(const QStringList& lines, int tagIndent, int textIndent) {
    const QRegularExpression entry(QStringLiteral("^ {%1}(\\d+) +(\\S.*)$").arg(tagIndent));
    const QRegularExpression more(QStringLiteral("^ {%1}(\\S.*)$").arg(textIndent));
    Statuses statuses;
    bool open = false;
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch()) {
            statuses.append({m.captured(1).toInt(), m.captured(2)});
            open = true;
        } else if (const QRegularExpressionMatch m = more.match(line); open && m.hasMatch()) {
            statuses.last().second += u' ' + m.captured(1);
        } else {
            open = false;
        }
    }
    return statuses;
}

// The table's statuses, their texts as a reader sees them in one of the places.
Statuses tableStatuses(const std::function<QString(QString)>& shown) {
    Statuses statuses;
    for (const ExitStatus& status : kExitStatuses)
        statuses.append({status.code, shown(QString::fromUtf8(status.meaning))});
    return statuses;
}

QString withoutQuotes(QString text) {
    return text.remove(u'`');
}

// The README's table of exit statuses, in its vantrelctl section.
Statuses readmeStatuses() {
    const QString readme = QString::fromUtf8(fileBytes(QStringLiteral(README_PATH)));
    const QRegularExpression row(QStringLiteral("^\\| (\\d+) \\| (.*) \\|$"));
    Statuses statuses;
    bool inside = false;
    for (const QString& line : readme.split(u'\n')) {
        if (line.startsWith(QLatin1String("## ")))
            inside = line.startsWith(QLatin1String("## vantrelctl"));
        else if (const QRegularExpressionMatch m = row.match(line); inside && m.hasMatch())
            statuses.append({m.captured(1).toInt(), m.captured(2)});
    }
    return statuses;
}

QString described(const Statuses& statuses) {
    QStringList lines;
    for (const auto& [code, text] : statuses)
        lines << QStringLiteral("%1: %2").arg(code).arg(text);
    return lines.join(u'\n');
}

const QString kDriver = QStringLiteral(R"(
source /usr/share/bash-completion/bash_completion
source "$1"
if [[ $2 == --registered ]]; then
    complete -p vantrelctl
    exit
fi
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_vantrelctl vantrelctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)");

QStringList bashLines(const QStringList& arguments) {
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               QStringList{"-c", kDriver, "bash", QStringLiteral(COMPLETION_PATH)} + arguments);
    if (!bash.waitForFinished(30000))
        return {QStringLiteral("bash did not finish")};
    QStringList lines = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n');
    lines.removeAll(QString());
    const QString errors = QString::fromUtf8(bash.readAllStandardError());
    if (bash.exitCode() != 0 || !errors.isEmpty())
        lines << QStringLiteral("bash: ") + errors;
    lines.sort();
    return lines;
}

// What Tab offers on a line of words, the last one being completed ("" after a blank). The
// words go to the function as bash splits them: at blanks, and "=" as a word of its own.
QStringList offered(const QStringList& line) {
    const QStringList typed = QStringList{QStringLiteral(VANTRELCTL_PATH)} + line;
    QStringList words;
    for (const QString& word : typed) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0)
            words << word.left(equals) << QStringLiteral("=") << word.mid(equals + 1);
        else
            words << word;
    }
    return bashLines(QStringList{typed.join(u' ')} + words);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class DocsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString cfg;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        cfg = dir.filePath(QStringLiteral("cfg.ini"));
        QVERIFY(writeFileBytes(cfg, "[LINE_3]\r\nCMD_1=01.03.00.00.00.01.|\r\n"
                                    "[LINE_4]\r\nCMD_1=01.03.00.00.00.01.|\r\n"
                                    "[OTHER]\r\nCMD_1=01.03.00.00.00.01.|\r\n"
                                    "[TWO WORDS]\r\nCMD_1=01.03.00.00.00.01.|\r\n"));
        QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("nine.txt")), "|\n"));
    }

    // One table, four places: --help, the man page and the README say the same of each
    // status, in the same order.
    void exitStatusesAreTheSameEverywhere() {
        const CtlRun help = runCtl({"--help"});
        QCOMPARE(help.code, ExitCode::kDone);
        const QStringList helpLines = help.out.split(u'\n');
        const Statuses inHelp =
            statusList(helpLines.mid(helpLines.indexOf(QStringLiteral("Exit status:"))), 2, 8);
        const Statuses table = tableStatuses([](QString text) { return text; });
        QCOMPARE(described(inHelp), described(table));

        const Rendered page = renderedPage(QStringLiteral("vantrelctl.1"));
        QCOMPARE(page.code, 0);
        // The man page says each as a sentence: a capital first, a full stop last.
        const Statuses onPage = tableStatuses(
            [](QString text) { return withoutQuotes(text.at(0).toUpper() + text.mid(1) + u'.'); });
        QCOMPARE(described(statusList(section(page.text, QStringLiteral("EXIT STATUS")), 7, 14)),
                 described(onPage));

        QCOMPARE(described(readmeStatuses()), described(table));
    }

    void pagesRenderWithoutWarnings_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("program");
        QTest::newRow("vantrelctl") << "vantrelctl.1"
                                    << "vantrelctl";
        QTest::newRow("vantrel-board-sim") << "vantrel-board-sim.1"
                                           << "vantrel-board-sim";
        QTest::newRow("vantrel-configurator") << "vantrel-configurator.1"
                                              << "vantrel-configurator";
    }

    void pagesRenderWithoutWarnings() {
        QFETCH(QString, page);
        QFETCH(QString, program);
        const Rendered rendered = renderedPage(page);
        QCOMPARE(rendered.code, 0);
        QCOMPARE(rendered.warnings, QString());
        // The program's version, from the build.
        QVERIFY2(rendered.text.contains(program + u' ' + QStringLiteral(VANTREL_VERSION)),
                 qPrintable(rendered.text.right(200)));
    }

    // Every subcommand and option of vantrelctl, and every option of the simulated board,
    // has a heading in its page, whole on one line.
    void headingsStandOnOneLine() {
        const QStringList ctlPage = renderedPage(QStringLiteral("vantrelctl.1")).text.split(u'\n');
        QStringList headings;
        for (const CtlCommand& command : ctlCommandTable())
            headings << QLatin1String(command.form);
        for (const CtlOption& option : ctlOptionTable())
            headings << option.names.join(QStringLiteral(", ")) +
                            (option.value ? u' ' + QLatin1String(option.value) : QString());
        for (const QString& heading : headings)
            QVERIFY2(onOneLine(ctlPage, heading), qPrintable(heading));

        QProcess board;
        board.start(QStringLiteral(SIMULATED_BOARD_PATH), {"--help"});
        QVERIFY(board.waitForFinished(30000));
        const QRegularExpression option(QStringLiteral("^  (--[a-z-]+(?: [A-Z]+)?)  "),
                                        QRegularExpression::MultilineOption);
        QStringList simHeadings;
        for (auto it = option.globalMatch(QString::fromUtf8(board.readAllStandardOutput()));
             it.hasNext();)
            simHeadings << it.next().captured(1);
        QVERIFY(simHeadings.size() > 20);
        const QStringList simPage =
            renderedPage(QStringLiteral("vantrel-board-sim.1")).text.split(u'\n');
        for (const QString& heading : simHeadings)
            QVERIFY2(onOneLine(simPage, heading), qPrintable(heading));
    }

    // Every option the configurator's --help names is in its page, and so is what it reads
    // from the environment.
    void configuratorPageCoversItsOptions() {
        QProcess configurator;
        configurator.start(QStringLiteral(CONFIGURATOR_PATH), {"--help"});
        QVERIFY(configurator.waitForFinished(30000));
        const QString help = QString::fromUtf8(configurator.readAllStandardOutput());
        const QRegularExpression option(QStringLiteral("^  (-\\w), (--\\w+)|^  (--\\w+)"),
                                        QRegularExpression::MultilineOption);
        QStringList names;
        for (auto it = option.globalMatch(help); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            names << m.captured(1) << m.captured(2) << m.captured(3);
        }
        names.removeAll(QString());
        QCOMPARE(names.size(), 7); // -h, --help, -v, --version, --cfg, --port, --trace
        const QString page = renderedPage(QStringLiteral("vantrel-configurator.1")).text;
        const QString options = section(page, QStringLiteral("OPTIONS")).join(u'\n');
        for (const QString& name : names)
            QVERIFY2(options.contains(name), qPrintable(name));
        const QString environment = section(page, QStringLiteral("ENVIRONMENT")).join(u'\n');
        for (const char* variable : {"VANTREL_TRACE", "VANTREL_BOARD_DIR", "VANTREL_LANG"})
            QVERIFY2(environment.contains(QLatin1String(variable)), variable);
    }

    // The page takes every subcommand and option from the tables; a template that leaves out
    // their place, or has a note for one the tables do not have, makes no page: the build
    // stops.
    void templatesMustMatchTheTables_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("error");
        QTest::newRow("options left out")
            << "@OPTIONS@" << QString() << "the template has no line @OPTIONS@";
        QTest::newRow("subcommands twice") << QString() << "@COMMANDS@"
                                           << "the template has @COMMANDS@ twice";
        QTest::newRow("note for an unknown subcommand")
            << QString() << "@NOTE flash@"
            << "a note for no subcommand or option: @NOTE flash@";
        QTest::newRow("note twice") << QString() << "@NOTE --json@"
                                    << "the template has @NOTE --json@ twice";
        QTest::newRow("unknown marker") << QString() << "@COMMAND send@"
                                        << "no such table entry: @COMMAND send@";
    }

    void templatesMustMatchTheTables() {
        QFETCH(QString, removed);
        QFETCH(QString, added);
        QFETCH(QString, error);
        QStringList lines =
            QString::fromUtf8(fileBytes(QStringLiteral(MAN_TEMPLATES "/vantrelctl.1.in")))
                .split(u'\n');
        QVERIFY(removed.isEmpty() || lines.removeAll(removed) == 1);
        if (!added.isEmpty())
            lines << added;
        try {
            ctlManPage(lines.join(u'\n'), QStringLiteral("9.9"));
            QFAIL("the page was made");
        } catch (const DocsError& refused) {
            QCOMPARE(QString::fromUtf8(refused.what()), error);
        }
    }

    // ---- The bash completion ----

    void registeredForVantrelctl() {
        QCOMPARE(bashLines({"--registered"}),
                 QStringList{QStringLiteral("complete -F _vantrelctl vantrelctl")});
    }

    // Each subcommand offers exactly the options its row takes, all their names.
    void optionsOfEverySubcommand() {
        for (const CtlCommand& command : ctlCommandTable()) {
            QStringList expected;
            for (const CtlOption& option : ctlOptionTable()) {
                if (takesOption(command, option))
                    expected << option.names;
            }
            QCOMPARE(offered({QLatin1String(command.name), "-"}), sorted(expected));
        }
        QCOMPARE(offered({"monitor", "--se"}), QStringList{"--seconds"});
        // Before the subcommand, the options every one takes.
        QCOMPARE(offered({"--"}), sorted({"--json", "--help", "--version"}));
    }

    void words_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("subcommands") << QStringList{""} << sorted(ctlCommands());
        QTest::newRow("a subcommand begun") << QStringList{"con"} << QStringList{"configs"};
        QTest::newRow("after an option and its value")
            << QStringList{"--cfg", "x.ini", "v"} << QStringList{"version"};
        QTest::newRow("words of configs")
            << QStringList{"configs", ""} << QStringList{"check", "show"};
        QTest::newRow("choices of a value") << QStringList{"version", "--parity", ""}
                                            << sorted({"none", "odd", "even", "mark", "space"});
        QTest::newRow("choices after =")
            << QStringList{"version", "--stop-bits=1"} << QStringList{"1", "1.5"};
        QTest::newRow("a number: nothing to offer")
            << QStringList{"monitor", "--seconds", ""} << QStringList{};
    }

    void words() {
        QFETCH(QStringList, line);
        QFETCH(QStringList, expected);
        QCOMPARE(offered(line), expected);
    }

    // Configuration names come from the cfg.ini the line names, as vantrelctl would use it.
    void configurationNames_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("--config") << QStringList{"write", "--cfg", "CFG", "--config", "LI"}
                                  << QStringList{"LINE_3", "LINE_4"};
        QTest::newRow("--cfg=") << QStringList{"send", "6", "--cfg=CFG", "--config", ""}
                                << QStringList{"LINE_3", "LINE_4", "OTHER", "TWO\\ WORDS"};
        QTest::newRow("--save") << QStringList{"read", "--cfg", "CFG", "--save", "O"}
                                << QStringList{"OTHER"};
        QTest::newRow("configs show")
            << QStringList{"--cfg", "CFG", "configs", "show", "T"} << QStringList{"TWO\\ WORDS"};
        QTest::newRow("configs check")
            << QStringList{"configs", "--cfg", "CFG", "check", "O"} << QStringList{"OTHER"};
        QTest::newRow("a file name")
            << QStringList{"write", "--from", "DIR/ni"} << QStringList{"DIR/nine.txt"};
    }

    void configurationNames() {
        QFETCH(QStringList, line);
        QFETCH(QStringList, expected);
        line.replaceInStrings(QStringLiteral("CFG"), cfg);
        line.replaceInStrings(QStringLiteral("DIR"), dir.path());
        expected.replaceInStrings(QStringLiteral("DIR"), dir.path());
        QCOMPARE(offered(line), expected);
    }

    // Port names come from `vantrelctl ports`: here a simulated board in the test's folder,
    // beside whatever serial ports the machine has.
    void portNames() {
        SimulatedBoardProcess board({"--no-pacing", "--telemetry-ms", "0"});
        QVERIFY(!board.portName().isEmpty());
        const BoardDirectoryOverride boards(board.announceDirectory());
        QString link;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QString& port : offered({"version", "-p", ""})) {
                    if (QFileInfo(port).symLinkTarget() == board.portName())
                        link = port;
                }
                return !link.isEmpty();
            },
            10000));
        QCOMPARE(offered({"read", "--port", link.chopped(2)}), QStringList{link});
    }
};

QTEST_GUILESS_MAIN(DocsTest)
#include "docs_test.moc"
