/*
 * Holds the table of options and turns a command line into CtlOptions, or into a UsageError with
 * the reason. parseCtlArguments looks up each option in the table and lets its row's apply
 * function check and store the value; checkCommandLine then judges the options together, once the
 * subcommand is known. The usage text is built from the same rows, so parser and help agree. Some
 * rows turn a position in a list of choices into a setting, which makes the order of those lists
 * part of the meaning.
 */
#include "ctl/ctl_options.h"

#include "ctl/ctl_commands.h"
#include "link/port_by_name.h"

namespace {

// Both ends of the range are allowed. Text after the number, as in "8x", and a number too large
// for an int fail in toInt and get the same message as one out of range.
int wholeNumber(const QString& option, const QString& value, int low, int high) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < low || number > high)
        throw UsageError(QStringLiteral("%1 needs a whole number from %2 to %3, not \"%4\"")
                             .arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(value));
    return number;
}

// Returns the position, which callers cast to an enum or use as an index, so it has to be a valid
// one: a value that is not in the list throws. Case is ignored, so "Even" finds "even".
int choiceIndex(const QString& option, const QString& value, const QStringList& choices) {
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw UsageError(QStringLiteral("%1 takes one of %2, not \"%3\"")
                         .arg(option, choices.join(QStringLiteral(", ")).toLower(), value));
}

// Catches an empty value, as "--cfg=" or an empty argument gives; the parser itself only notices
// when there is no value at all.
QString required(const QString& value, const char* refusal) {
    if (value.isEmpty())
        throw UsageError(QString::fromUtf8(refusal));
    return value;
}

QStringList lowerCase(const QStringList& choices) {
    QStringList lower;
    for (const QString& choice : choices)
        lower << choice.toLower();
    return lower;
}

// Serves both the parser and the completion, so what is offered is also what is accepted.
QStringList parities() {
    return lowerCase(parityChoices());
}

// The settings dialog's three fixed choices; its "Custom" keeps what is set, and on a
// command line there is nothing to keep.
QStringList flows() {
    // The order is that of the settings array in the --flow row, which is indexed by the position
    // found here.
    return {"hardware", "software", "none"};
}

// Every option once: its names, its value, its line of --help and what it sets. The
// subcommands that take it name it in their rows (ctl_commands.cpp).
const CtlOption kOptions[] = {
    {.names = {"-p", "--port"},
     .value = "PORT",
     .help = "the board's port (needed): a device path (/dev/ttyUSB0), a port name (ttyUSB0) or an "
             "adapter's /dev/serial/by-id/ name, as `vantrelctl ports` lists them, or a network "
             "port through ser2net: socket://HOST:PORT (raw TCP), rfc2217://HOST:PORT (sets the "
             "line too); provision takes it as often as there are boards",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // The empty value is refused first, so the check of the name below deals only with
             // real text.
             o.port = required(v, "--port needs a device path or a port name");
             if (const QString problem = PortByName::nameProblem(v, CauseLanguage::English);
                 !problem.isEmpty())
                 throw UsageError(problem);
             // port keeps the last one given, while ports collects them all in order, for a
             // subcommand that works several boards.
             o.ports << o.port;
         }},
    {.names = {"--baud"},
     .value = "N",
     .help = "line speed (default 9600)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             const int rate = wholeNumber(QStringLiteral("--baud"), v, 1, 4000000);
             // A rate the settings dialog lists is set as that entry, any other as "Custom".
             o.line.customBaud = baudRateChoices().indexOf(v) <= 0;
             // indexOf gives -1 for a rate that is not listed and 0 for the list's first entry,
             // which the completion also leaves out with mid(1). Both count as custom; from
             // position 1 on it is a listed rate. Only the field that belongs to the flag is set.
             if (o.line.customBaud)
                 o.line.customBaudRate = rate;
             else
                 o.line.baudRate = rate;
         },
     .choices = [] { return baudRateChoices().mid(1); }},
    {.names = {"--data-bits"},
     .value = "N",
     .help = "data bits: 5 to 8 (default 8)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             o.line.dataBits = wholeNumber(QStringLiteral("--data-bits"), v, 5, 8);
         },
     .choices = dataBitsChoices},
    {.names = {"--parity"},
     .value = "P",
     .help = "parity: none, odd, even, mark or space (default none)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // The position is cast directly, so the list and the enum must have the same order.
             o.line.parity =
                 PortSettings::Parity(choiceIndex(QStringLiteral("--parity"), v, parities()));
         },
     .choices = parities},
    {.names = {"--stop-bits"},
     .value = "S",
     .help = "stop bits: 1, 1.5 or 2 (default 1)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // Relies on the dialog's list in the same way: "1.5" has to stand where the enum has
             // its value for it.
             o.line.stopBits = PortSettings::StopBits(
                 choiceIndex(QStringLiteral("--stop-bits"), v, stopBitsChoices()));
         },
     .choices = stopBitsChoices},
    {.names = {"--flow"},
     .value = "F",
     .help = "flow control: none, hardware (RTS/CTS) or software (XON/XOFF) (default none)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // One entry for each name of flows(), in that order: "software" is position 1 and
             // picks XON/XOFF, "none" is position 2 and picks the entry with everything off.
             const PortSettings::Flow settings[] = {{true, true, false, false}, // RTS/CTS
                                                    {false, false, true, true}, // XON/XOFF
                                                    {}};
             o.line.flow = settings[choiceIndex(QStringLiteral("--flow"), v, flows())];
         },
     .choices = flows},
    {.names = {"--reply-gap"},
     .value = "MS",
     .help = "end a reply once the line has been quiet this long after its last character "
             "(default 20); 0 waits each read's full time as the configurator does",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // 0 is a valid setting with a meaning of its own, so the range starts there. The
             // upper end is one minute.
             o.replyGapMs = wholeNumber(QStringLiteral("--reply-gap"), v, 0, 60000);
         }},
    {.names = {"--no-reply-end"},
     .value = nullptr,
     .help = "end a reply by the quiet gap alone, not as soon as it is whole by its form (and "
             "a few character times on)",
     .apply = [](CtlOptions& o, const QString&) { o.replyEndByForm = false; }},
    {.names = {"--trace"},
     .value = "FILE",
     .help = "record every byte on the wire and every port event in FILE (appended to), or "
             "with - on standard error",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // "-" is stored like a file name; nothing is opened while the command line is read.
             o.tracePath = required(v, "--trace needs a file name, or - for standard error");
         }},
    {.names = {"--cfg"},
     .value = "FILE",
     .help = "the cfg.ini to use (default: the configurator's)",
     .apply = [](CtlOptions& o,
                 const QString& v) { o.cfgPath = required(v, "--cfg needs a file name"); }},
    {.names = {"--config"},
     .value = "NAME",
     .help = "the configuration of cfg.ini whose commands are sent or written",
     .apply = [](CtlOptions& o, const QString& v) { o.configName = v; }},
    {.names = {"--from"},
     .value = "FILE",
     .help = "the nine commands of FILE instead, one a line in board order, as `read` prints "
             "them",
     .apply = [](CtlOptions& o,
                 const QString& v) { o.fromFile = required(v, "--from needs a file name"); }},
    {.names = {"--verify"},
     .value = nullptr,
     .help = "read the nine back and compare them with what was written (the default)",
     .apply = [](CtlOptions& o, const QString&) { o.verify = true; }},
    {.names = {"--no-verify"},
     .value = nullptr,
     .help = "do not read back: \"sent, not verified\"",
     .apply = [](CtlOptions& o, const QString&) { o.verify = false; }},
    {.names = {"--force"},
     .value = nullptr,
     .help = "send commands that break the packet rules anyway, with a warning for each",
     .apply = [](CtlOptions& o, const QString&) { o.force = true; }},
    {.names = {"--save"},
     .value = "NAME",
     .help = "also store the nine commands as the configuration NAME in cfg.ini",
     .apply = [](CtlOptions& o, const QString& v) { o.saveName = v; }},
    {.names = {"--replace"},
     .value = nullptr,
     .help = "with --save, replace a configuration of that name",
     .apply = [](CtlOptions& o, const QString&) { o.replace = true; }},
    {.names = {"--seconds"},
     .value = "N",
     .help = "stop after N seconds (default: at Ctrl+C)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             bool ok = false;
             const double seconds = v.toDouble(&ok);
             if (!ok || !(seconds > 0) || seconds > 1e7)
                 throw UsageError(
                     QStringLiteral("--seconds needs a number of seconds above 0, not \"%1\"")
                         .arg(v));
             o.seconds = seconds;
         }},
    {.names = {"--reconnect"},
     .value = nullptr,
     .help = "when the port goes away, wait for the same name to come back and go on, marking "
             "the gap",
     .apply = [](CtlOptions& o, const QString&) { o.reconnect = true; }},
    {.names = {"--output"},
     .value = "FILE",
     .help = "append the lines to FILE, each written through at once, instead of standard output",
     .apply = [](CtlOptions& o,
                 const QString& v) { o.outputPath = required(v, "--output needs a file name"); }},
    {.names = {"--ports-from"},
     .value = "FILE",
     .help = "the boards' ports from FILE, one a line (blank lines and lines starting with # "
             "skipped)",
     .apply =
         [](CtlOptions& o, const QString& v) {
             o.portsFrom = required(v, "--ports-from needs a file name");
         }},
    {.names = {"--all-adapters"},
     .value = nullptr,
     .help = "every USB adapter that has a /dev/serial/by-id/ name",
     .apply = [](CtlOptions& o, const QString&) { o.allAdapters = true; }},
    {.names = {"--report"},
     .value = "FILE",
     .help = "write every board's result to FILE: CSV when it ends in .csv, JSON in .json",
     .apply =
         [](CtlOptions& o, const QString& v) {
             // The ending decides the format, so a wrong one is refused here, before any board is
             // touched. Case is ignored: "result.CSV" will do.
             if (!v.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
                 !v.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
                 throw UsageError(
                     QStringLiteral("--report needs a file ending in .csv or .json, not \"%1\"")
                         .arg(v));
             o.reportPath = v;
         }},
    {.names = {"--json"},
     .value = nullptr,
     .help = "results as JSON on standard output",
     .apply = [](CtlOptions& o, const QString&) { o.json = true; },
     .everyCommand = true},
    {.names = {"-h", "--help"},
     .value = nullptr,
     .help = "the usage of the program, or with a subcommand the usage of that one",
     .apply = [](CtlOptions& o, const QString&) { o.help = true; },
     .everyCommand = true},
    {.names = {"--version"},
     .value = nullptr,
     .help = "the program's version and Qt's",
     .apply = [](CtlOptions& o, const QString&) { o.showVersion = true; },
     .everyCommand = true},
};

// Runs after all arguments are read, because options may stand before the subcommand. `given`
// tells what was typed, where the fields of CtlOptions show only the outcome.
void checkCommandLine(const CtlOptions& o, const CtlCommand& command, const QStringList& given) {
    for (const QString& name : given) {
        // The lookup cannot fail: `given` holds only names taken from rows of the table. The
        // general options pass for every subcommand.
        if (!takesOption(command, *findCtlOption(name)))
            throw UsageError(QStringLiteral("%1 is no option of %2").arg(name, o.command));
    }
    // The row's own check comes before the test for a port, so a wrong word is reported ahead of a
    // missing -p.
    if (command.check)
        command.check(o);
    else
        takeNoWords(o);
    // provision may take its boards' ports from elsewhere (its check).
    if (command.options.contains(QLatin1String("--port")) && o.port.isEmpty() &&
        o.portsFrom.isEmpty() && !o.allAdapters)
        throw UsageError(QStringLiteral("%1 needs the board's port: -p PORT (see vantrelctl ports)")
                             .arg(o.command));
    // Each of the two simply sets o.verify, so the field would show only the later one; the
    // conflict is visible in `given` alone.
    if (given.contains("--verify") && given.contains("--no-verify"))
        throw UsageError(QStringLiteral("--verify and --no-verify exclude each other"));
    if (o.replace && o.saveName.isEmpty())
        throw UsageError(QStringLiteral("--replace goes with --save NAME"));
    // An empty saveName also means that --save was not used, so the list of given options has to
    // tell the two apart. A name of blanks only is refused as well.
    if (given.contains("--save") && o.saveName.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--save needs a configuration name"));
    if (given.contains("--config") && o.configName.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--config needs a configuration name"));
}

// ---- --help ----

constexpr int kHelpWidth = 80;

// Text broken into lines of at most kHelpWidth characters; the first line starts with
// `head`, padded to `indent`, and the others with `indent` blanks.
QString wrapped(const QString& head, const QString& text, int indent) {
    // A head shorter than the indent is padded to it: "  --parity P" has 12 characters and gets 11
    // blanks for an indent of 23. A longer head is followed by one blank and the text starts right
    // there. An empty head with indent 0 adds nothing.
    QString result = head.size() < indent ? head.leftJustified(indent)
                     : head.isEmpty()     ? head
                                          : head + QLatin1Char(' ');
    // Where the current line begins in result; the difference to its size is the length of the
    // line so far.
    qsizetype lineStart = 0;
    bool lineHasWord = false; // a word on the line, after the head or the indent
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. With 70 characters on the line a word of 9 makes 80
        // and stays, one of 10 moves down. The first word of a line is placed whatever its length,
        // so a very long one overruns instead of leaving an empty line.
        if (lineHasWord && result.size() - lineStart + 1 + word.size() > kHelpWidth) {
            result += QLatin1Char('\n');
            lineStart = result.size();
            result += QString(indent, QLatin1Char(' '));
            lineHasWord = false;
        }
        if (lineHasWord)
            result += QLatin1Char(' ');
        result += word;
        lineHasWord = true;
    }
    return result + QLatin1Char('\n');
}

// With nullptr every option is listed, otherwise those of that subcommand, in both cases in table
// order.
QString optionLines(const CtlCommand* command) {
    QString text;
    for (const CtlOption& option : kOptions) {
        if (command && !takesOption(*command, option))
            continue;
        QString head = QStringLiteral("  ") + option.names.join(QStringLiteral(", "));
        if (option.value)
            head += QLatin1Char(' ') + QLatin1String(option.value);
        text += wrapped(head, QString::fromUtf8(option.help), 23);
    }
    return text;
}

QString exitStatusLines() {
    QString text = QStringLiteral("Exit status:\n");
    for (const ExitStatus& status : kExitStatuses)
        text +=
            wrapped(QStringLiteral("  %1").arg(status.code), QString::fromUtf8(status.meaning), 8);
    return text + QStringLiteral("Results go to standard output, messages to standard error.\n");
}

} // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep
// pointers into it.
std::span<const CtlOption> ctlOptionTable() {
    return kOptions;
}

// The name includes its dashes and must match exactly: "-p" and "--port" find the same row, "port"
// and "--Port" find none. There is no matching of shortened names.
const CtlOption* findCtlOption(const QString& name) {
    for (const CtlOption& option : kOptions) {
        if (option.names.contains(name))
            return &option;
    }
    return nullptr;
}

// Has to stay plain text without line breaks: the manual page passes it through roffText, and the
// usage through wrapped, which splits at blanks only and would miscount a line that holds a break.
QString ctlPacketRules() {
    return QStringLiteral(
        "A command is hex bytes of two digits separated by \".\", an even number of them, at "
        "most 10, ending in \"|\": \"01.03.00.24.00.01.|\" or \"01.06.00.01|\". Row 8 (maximum "
        "current of the converter) also takes three, the configurator's own form \"01.33.0A|\", "
        "the current in amperes in its third byte.");
}

QStringList ctlCommands() {
    QStringList names;
    for (const CtlCommand& command : ctlCommandTable())
        names << QLatin1String(command.name);
    return names;
}

// Names only the first word that is too many. Used for rows without a check of their own.
void takeNoWords(const CtlOptions& o) {
    if (!o.arguments.isEmpty())
        throw UsageError(
            QStringLiteral("%1 takes no argument \"%2\"").arg(o.command, o.arguments[0]));
}

// Expects the arguments without the program's name, since the first word that is no option is
// taken as the subcommand. An option is applied as soon as it is met, so the first bad one is
// reported and a later value replaces an earlier one.
CtlOptions parseCtlArguments(const QStringList& arguments) {
    CtlOptions o;
    const CtlCommand* command = nullptr;
    QStringList given; // the options given, by their long names
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString word = arguments[i];
        // A lone "-" counts as a word, and after "--" everything does, even what looks like an
        // option.
        if (optionsEnd || !word.startsWith('-') || word == "-") {
            // Only the first word is looked up; the rest are kept for the subcommand's check to
            // judge.
            if (!command) {
                command = findCtlCommand(word);
                if (!command)
                    throw UsageError(QStringLiteral("unknown command \"%1\"").arg(word));
                o.command = word;
            } else {
                o.arguments << word;
            }
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        // Splits at the first "=", so "--cfg=a=b" gives the value "a=b". Only long options have
        // this form: "-p=x" is looked up whole and is unknown.
        if (const qsizetype equals = word.indexOf('='); word.startsWith("--") && equals > 0) {
            value = word.mid(equals + 1);
            word.truncate(equals);
            hasValue = true;
        }
        const CtlOption* option = findCtlOption(word);
        if (!option)
            throw UsageError(QStringLiteral("unknown option %1").arg(word));
        // The next argument is taken whatever it looks like. That makes "--trace -" work, and it
        // also means that "--trace --json" records to a file named "--json".
        if (option->value && !hasValue) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(word));
            value = arguments[++i];
        } else if (!option->value && hasValue) {
            // This is why hasValue is kept apart from the text: "--json=" has an empty value and
            // is still refused.
            throw UsageError(QStringLiteral("%1 takes no value").arg(word));
        }
        option->apply(o, value);
        // Stored by the long name, so "-p" and "--port" count as the same option in the later
        // checks.
        given << option->names.last();
    }
    // Leaves before the checks, so --help works without a subcommand or a port. The loop has
    // finished by then, so an unknown option or a bad value is still an error next to --help.
    if (o.help || o.showVersion)
        return o;
    if (!command)
        throw UsageError(QStringLiteral("a command is needed: %1")
                             .arg(ctlCommands().join(QStringLiteral(", "))));
    checkCommandLine(o, *command, given);
    // Copied once the line is complete, as options may come in any order. It is empty when the
    // ports come from a file or from the adapters.
    o.line.portName = o.port;
    return o;
}

// An empty or unknown name gives the general usage, so a caller can pass on whatever subcommand
// was or was not typed.
QString ctlUsage(const QString& name) {
    const QString packetRules = QStringLiteral("PACKET RULES: ") + ctlPacketRules();
    if (const CtlCommand* command = findCtlCommand(name)) {
        const QString details = QString::fromUtf8(command->details);
        QString text = QStringLiteral("Usage: vantrelctl %1 [options]\n%2\nOptions:\n%3\n%4")
                           .arg(QLatin1String(command->form), details, optionLines(command),
                                exitStatusLines());
        // A subcommand gets the rules added by mentioning PACKET RULES, in capitals, in its
        // details; rewording that text drops them from its help.
        if (details.contains(QLatin1String("PACKET RULES")))
            text += QLatin1Char('\n') + wrapped(QString(), packetRules, 0);
        return text;
    }
    QString text = QStringLiteral(
        "Usage: vantrelctl COMMAND [options]\n"
        "Works the Vantrel controller board over its serial port from a terminal or a script.\n\n"
        "Commands:\n");
    // The summaries start at column 12, so a name of up to 9 characters after its two blanks still
    // lines up.
    for (const CtlCommand& command : ctlCommandTable())
        text += wrapped(QStringLiteral("  ") + QLatin1String(command.name),
                        QString::fromUtf8(command.summary), 12);
    return text +
           QStringLiteral("\nOptions (`vantrelctl COMMAND --help` lists those of one "
                          "command):\n") +
           optionLines(nullptr) + QLatin1Char('\n') + exitStatusLines() + QLatin1Char('\n') +
           wrapped(QString(), packetRules, 0);
}
