#include "ctl/ctl_options.h"

#include <QHash>

namespace {

struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* summary;
    const char* details;
};

// The board operations need a port; ports and configs do not.
const CommandHelp kCommands[] = {
    {"ports", "ports", "list the serial ports and the running simulated boards",
     "Lists the system's serial ports, sorted by name, then the simulated boards that are\n"
     "running: the list the configurator's settings dialog offers. One port a line: the\n"
     "name to give -p; the adapter's name under /dev/serial/by-id/, which stays the same\n"
     "when it is plugged in again or elsewhere, when it has one (-p takes it as well, whole\n"
     "or its last part alone); then the adapter's description and maker when the system\n"
     "knows them.\n"},
    {"version", "version -p PORT", "show the board's firmware version",
     "Sends \"TC\" and prints the version text the board answers (up to its \"|\"). A reply\n"
     "that is not a version text ending in \"|\" ends with 6.\n"},
    {"link", "link -p PORT", "send the link-check byte (the board blinks its LEDs)",
     "Sends the single byte \"1\". The board shows the link on its LEDs; nothing is read.\n"},
    {"address", "address -p PORT", "show the board's PROFIBUS DP address",
     "Sends \"A\" and prints the board's answer, up to three characters, as it comes.\n"},
    {"send", "send -p PORT (ROW --config NAME | TEXT) [--force]", "test one command on the drive",
     "Sends \"TS\" and a command: row ROW (1 to 9, board order) of the configuration NAME,\n"
     "or the command TEXT as given (any argument that is not a single digit 1 to 9, e.g.\n"
     "\"01.03.00.24.00.01.|\"). Prints the board's reply and the converter's reply code; for\n"
     "row 6 (read frequency) also the frequency and the speed, for row 7 (read current)\n"
     "the current, as the window shows them.\n"
     "Rows: 1 link check, 2 forward, 3 backward, 4 stop, 5 set frequency, 6 read frequency,\n"
     "7 read current, 8 maximum current of the converter, 9 alarm reset.\n"
     "The command must keep the packet rules (see PACKETS below), or nothing is sent and\n"
     "the exit status is 2; --force sends it anyway, with a warning. A reply without its\n"
     "form (\"r:\" and two hex bytes) ends with 6.\n"},
    {"read", "read -p PORT [--save NAME [--replace]]",
     "read the nine commands stored in the board's Flash ROM",
     "Reads the nine stored commands and prints them one a line in board order, each as the\n"
     "configurator's edit shows it (ending in \"|\"). With --save NAME they are also stored as\n"
     "the configuration NAME in cfg.ini; an existing configuration of that name is only\n"
     "replaced with --replace. A reply without the form of a stored command ends the read\n"
     "with 6 and nothing is saved.\n"},
    {"write", "write -p PORT (--config NAME | --from FILE) [--no-verify] [--force]",
     "write nine commands into the board's Flash ROM",
     "Writes the nine commands of the configuration NAME, or of FILE (nine lines in board\n"
     "order, UTF-8, as `read` prints them), as the configurator's write does: ten writes,\n"
     "\"WC\" .. \"WJ\" for rows 1 to 9 and \"WW\" with the forward command again, last.\n"
     "The nine are then read back and compared with what was written (--verify, the\n"
     "default): the board's answer to a write says nothing certain, only the read back\n"
     "shows what it keeps. The rows that differ are printed and the exit status is 5.\n"
     "--no-verify skips the read back and says \"sent, not verified\".\n"
     "Every command must keep the packet rules (see PACKETS below), or nothing is sent\n"
     "and the exit status is 2; --force sends them anyway, with a warning.\n"},
    {"monitor", "monitor -p PORT [--seconds N] [--reconnect] [--output FILE]",
     "print the board's telemetry as CSV",
     "Prints the telemetry frames the board sends, one a line, until N seconds have passed\n"
     "or Ctrl+C: time (ISO 8601, local, milliseconds: when the frame's last character\n"
     "arrived), frame (H or E), frequency_hz and current_a of an H frame, status of an E\n"
     "frame (the two characters between \"E\" and \"!\"). Sends the link-check byte \"1\"\n"
     "first: the board starts its telemetry after a request. Ends with 4 when not a single\n"
     "byte came.\n"
     "--reconnect: when the port goes away (an adapter unplugged, a board restarted), waits\n"
     "for the same name to come back (a device path, a /dev/serial/by-id name), opens it\n"
     "again with the same settings, sends \"1\" again and goes on. Each gap is one line:\n"
     "frame \"gap\", time its start, and two more columns, gap_end (the time the port was\n"
     "back) and cause (why it went); the CSV then has these two columns on every line.\n"
     "--output FILE: the lines are appended to FILE (the header only when it is empty),\n"
     "each written through at once, so that a run that is killed keeps every line.\n"},
    {"provision",
     "provision --config NAME (-p PORT [-p PORT]... | --ports-from FILE | --all-adapters)\n"
     "          [--report FILE]",
     "write and verify one configuration on many boards at once",
     "Writes the nine commands of the configuration NAME into every board given, all at\n"
     "once, each as `write --verify` does, after asking its firmware version and address.\n"
     "The boards: each -p PORT (a device path, a port name or a /dev/serial/by-id/ name),\n"
     "the ports of FILE (one a line; blank lines and lines starting with # skipped), or\n"
     "--all-adapters: every USB adapter that has a /dev/serial/by-id/ name.\n"
     "On a terminal a table of the boards is redrawn in place as they go: port, by-id name,\n"
     "firmware version, address, the step each is at, and its result. Otherwise one line a\n"
     "board as it ends, tab-separated: port, by-id name, firmware, address, result, what\n"
     "went wrong. Results: verified, differs (read back, some rows differ), no answer,\n"
     "other answer, port failed, not finished (Ctrl+C stops every board).\n"
     "--report FILE writes every board as CSV (FILE ending in .csv) or JSON (.json): port,\n"
     "by_id, firmware, address, result, differing_rows, start, end, message; written whole\n"
     "at the end, also after Ctrl+C.\n"
     "The exit status is the worst of the boards': 130 when any was not finished, else the\n"
     "highest of 6 other answer, 5 differs, 4 no answer, 3 port failed, 0 verified.\n"},
    {"configs", "configs [show NAME | check [NAME]]",
     "list the configurations of cfg.ini, show one, or check them",
     "Lists the configurations of cfg.ini in the order of the file; `configs show NAME`\n"
     "prints the nine commands of one, a line each in board order, as `read` prints them\n"
     "(so that its output can be given to `write --from`). `configs check` checks every\n"
     "command of every configuration, or of NAME, against the packet rules (see PACKETS\n"
     "below): a line for each configuration whose commands keep them (\"NAME: ok\"), and\n"
     "one for each command that breaks one; the exit status is then 2.\n"},
};

struct KnownOption {
    QStringList names;
    bool takesValue;
    QStringList commands; // the subcommands it belongs to; empty: every one
};

// The commands on one board; provision works on many.
const QStringList kOneBoardCommands{"version", "link",  "address", "send",
                                    "read",    "write", "monitor"};
const QStringList kBoardCommands = kOneBoardCommands + QStringList{"provision"};

const KnownOption kOptions[] = {
    {{"-p", "--port"}, true, kBoardCommands},
    {{"--baud"}, true, kBoardCommands},
    {{"--data-bits"}, true, kBoardCommands},
    {{"--parity"}, true, kBoardCommands},
    {{"--stop-bits"}, true, kBoardCommands},
    {{"--flow"}, true, kBoardCommands},
    {{"--reply-gap"}, true, kBoardCommands},
    {{"--no-reply-end"}, false, kBoardCommands},
    {{"--trace"}, true, kOneBoardCommands},
    {{"--json"}, false, {}},
    {{"--cfg"}, true, {"send", "read", "write", "configs", "provision"}},
    {{"--config"}, true, {"send", "write", "provision"}},
    {{"--ports-from"}, true, {"provision"}},
    {{"--all-adapters"}, false, {"provision"}},
    {{"--report"}, true, {"provision"}},
    {{"--from"}, true, {"write"}},
    {{"--verify"}, false, {"write"}},
    {{"--no-verify"}, false, {"write"}},
    {{"--force"}, false, {"send", "write"}},
    {{"--save"}, true, {"read"}},
    {{"--replace"}, false, {"read"}},
    {{"--seconds"}, true, {"monitor"}},
    {{"--reconnect"}, false, {"monitor"}},
    {{"--output"}, true, {"monitor"}},
    {{"-h", "--help"}, false, {}},
    {{"--version"}, false, {}},
};

const KnownOption* findOption(const QString& name) {
    for (const KnownOption& known : kOptions) {
        if (known.names.contains(name))
            return &known;
    }
    return nullptr;
}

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

int choiceIndex(const QString& option, const QString& value, const QStringList& choices) {
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw UsageError(QStringLiteral("%1 takes one of %2, not \"%3\"")
                         .arg(option, choices.join(QStringLiteral(", ")).toLower(), value));
}

void applyOption(CtlOptions& o, const QString& name, const QString& value) {
    if (name == "-p" || name == "--port") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--port needs a device path or a port name"));
        o.port = value;
        o.ports << value;
    } else if (name == "--ports-from") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--ports-from needs a file name"));
        o.portsFrom = value;
    } else if (name == "--all-adapters") {
        o.allAdapters = true;
    } else if (name == "--report") {
        if (!value.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
            !value.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
            throw UsageError(
                QStringLiteral("--report needs a file ending in .csv or .json, not \"%1\"")
                    .arg(value));
        o.reportPath = value;
    } else if (name == "--baud") {
        const int rate = wholeNumber(name, value, 1, 4000000);
        // A rate the settings dialog lists is set as that entry, any other as "Custom".
        o.line.customBaud = baudRateChoices().indexOf(value) <= 0;
        if (o.line.customBaud)
            o.line.customBaudRate = rate;
        else
            o.line.baudRate = rate;
    } else if (name == "--data-bits") {
        o.line.dataBits = wholeNumber(name, value, 5, 8);
    } else if (name == "--parity") {
        o.line.parity = PortSettings::Parity(choiceIndex(name, value, parityChoices()));
    } else if (name == "--stop-bits") {
        o.line.stopBits = PortSettings::StopBits(choiceIndex(name, value, stopBitsChoices()));
    } else if (name == "--flow") {
        // The settings dialog's three fixed choices; its "Custom" keeps what is set, and on a
        // command line there is nothing to keep.
        const PortSettings::Flow flows[] = {{true, true, false, false}, // RTS/CTS
                                            {false, false, true, true}, // XON/XOFF
                                            {}};
        o.line.flow = flows[choiceIndex(name, value, {"hardware", "software", "none"})];
    } else if (name == "--reply-gap") {
        o.replyGapMs = wholeNumber(name, value, 0, 60000);
    } else if (name == "--no-reply-end") {
        o.replyEndByForm = false;
    } else if (name == "--trace") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--trace needs a file name, or - for standard error"));
        o.tracePath = value;
    } else if (name == "--json") {
        o.json = true;
    } else if (name == "--cfg") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--cfg needs a file name"));
        o.cfgPath = value;
    } else if (name == "--config") {
        o.configName = value;
    } else if (name == "--from") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--from needs a file name"));
        o.fromFile = value;
    } else if (name == "--verify") {
        o.verify = true;
    } else if (name == "--no-verify") {
        o.verify = false;
    } else if (name == "--force") {
        o.force = true;
    } else if (name == "--save") {
        o.saveName = value;
    } else if (name == "--replace") {
        o.replace = true;
    } else if (name == "--seconds") {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 1e7)
            throw UsageError(
                QStringLiteral("--seconds needs a number of seconds above 0, not \"%1\"")
                    .arg(value));
        o.seconds = seconds;
    } else if (name == "--reconnect") {
        o.reconnect = true;
    } else if (name == "--output") {
        if (value.isEmpty())
            throw UsageError(QStringLiteral("--output needs a file name"));
        o.outputPath = value;
    } else if (name == "-h" || name == "--help") {
        o.help = true;
    } else if (name == "--version") {
        o.showVersion = true;
    }
}

void checkCommandLine(const CtlOptions& o, const QStringList& given) {
    for (const QString& name : given) {
        const KnownOption* known = findOption(name);
        if (!known->commands.isEmpty() && !known->commands.contains(o.command))
            throw UsageError(QStringLiteral("%1 is no option of %2").arg(name, o.command));
    }
    const qsizetype words = o.arguments.size();
    if (o.command == "send") {
        if (words != 1)
            throw UsageError(QStringLiteral("send needs one row number or command text"));
    } else if (o.command == "configs") {
        const QString what = o.arguments.value(0);
        if (!(words == 0 || (words == 2 && what == "show") ||
              (words <= 2 && words >= 1 && what == "check")))
            throw UsageError(
                QStringLiteral("configs takes nothing, show and a name, or check and a name"));
    } else if (words > 0) {
        throw UsageError(
            QStringLiteral("%1 takes no argument \"%2\"").arg(o.command, o.arguments[0]));
    }
    if (o.command == "provision") {
        const int sources =
            int(!o.ports.isEmpty()) + int(!o.portsFrom.isEmpty()) + int(o.allAdapters);
        if (sources != 1)
            throw UsageError(
                QStringLiteral("provision needs its boards one way: -p PORT (as often as needed), "
                               "--ports-from FILE or --all-adapters"));
        if (o.configName.isEmpty())
            throw UsageError(QStringLiteral("provision needs --config NAME"));
    } else if (kBoardCommands.contains(o.command) && o.port.isEmpty())
        throw UsageError(QStringLiteral("%1 needs the board's port: -p PORT (see vantrelctl ports)")
                             .arg(o.command));
    if (o.command == "write" && o.configName.isEmpty() == o.fromFile.isEmpty())
        throw UsageError(QStringLiteral("write needs either --config NAME or --from FILE"));
    if (given.contains("--verify") && given.contains("--no-verify"))
        throw UsageError(QStringLiteral("--verify and --no-verify exclude each other"));
    if (o.replace && o.saveName.isEmpty())
        throw UsageError(QStringLiteral("--replace goes with --save NAME"));
    if (given.contains("--save") && o.saveName.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--save needs a configuration name"));
    if (given.contains("--config") && o.configName.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--config needs a configuration name"));
}

} // namespace

QStringList ctlCommands() {
    QStringList names;
    for (const CommandHelp& command : kCommands)
        names << QLatin1String(command.name);
    return names;
}

CtlOptions parseCtlArguments(const QStringList& arguments) {
    CtlOptions o;
    QStringList given;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString word = arguments[i];
        if (optionsEnd || !word.startsWith('-') || word == "-") {
            if (o.command.isEmpty()) {
                if (!ctlCommands().contains(word))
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
        if (const qsizetype equals = word.indexOf('='); word.startsWith("--") && equals > 0) {
            value = word.mid(equals + 1);
            word.truncate(equals);
            hasValue = true;
        }
        const KnownOption* known = findOption(word);
        if (!known)
            throw UsageError(QStringLiteral("unknown option %1").arg(word));
        if (known->takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(word));
            value = arguments[++i];
        } else if (!known->takesValue && hasValue) {
            throw UsageError(QStringLiteral("%1 takes no value").arg(word));
        }
        applyOption(o, word, value);
        given << word;
    }
    if (o.help || o.showVersion)
        return o;
    if (o.command.isEmpty())
        throw UsageError(QStringLiteral("a command is needed: %1")
                             .arg(ctlCommands().join(QStringLiteral(", "))));
    checkCommandLine(o, given);
    o.line.portName = o.port;
    return o;
}

QString ctlUsage(const QString& command) {
    const QString common = QStringLiteral(
        "Options of the board commands:\n"
        "  -p, --port PORT      the board's port: a device path (/dev/ttyUSB0), a port\n"
        "                       name (ttyUSB0) or an adapter's /dev/serial/by-id/ name,\n"
        "                       as `vantrelctl ports` lists\n"
        "  --baud N             line speed (default 9600)\n"
        "  --data-bits N        5 to 8 (default 8)\n"
        "  --parity P           none, odd, even, mark, space (default none)\n"
        "  --stop-bits S        1, 1.5, 2 (default 1)\n"
        "  --flow F             none, hardware, software (default none)\n"
        "  --reply-gap MS       end a reply once the line has been quiet this long\n"
        "                       after its last character (default 20); 0 waits\n"
        "                       each read's full time as the configurator does\n"
        "  --no-reply-end       end a reply by the quiet gap alone, not as soon as it\n"
        "                       is whole by its form (and a few character times on)\n"
        "  --trace FILE         record every byte on the wire and every port event in\n"
        "                       FILE (appended to), or with - on standard error\n"
        "Other options:\n"
        "  --cfg FILE           the cfg.ini to use (default: the configurator's)\n"
        "  --json               results as JSON on standard output\n"
        "  -h, --help           this help; `vantrelctl COMMAND --help` for one command\n"
        "  --version            the program's version\n");
    // ExitCode in ctl_options.h; docs/man/vantrelctl.1 and README.md list the same codes.
    const QString exitCodes =
        QStringLiteral("Exit status: 0 done; 1 another failure (cfg.ini could not be written);\n"
                       "2 bad command line or input (a command that breaks the packet rules\n"
                       "among them), nothing sent; 3 the port cannot be opened, or failed or\n"
                       "vanished; 4 the board sent nothing back; 5 write found differences\n"
                       "when reading back; 6 the board answered something else than a reply\n"
                       "of its form; 130 stopped by Ctrl+C (the port is released).\n"
                       "Results go to standard output, messages to standard error.\n");
    const QString packets = QStringLiteral(
        "PACKETS: a command is hex bytes of two digits separated by \".\", an even number of\n"
        "them, at most 10, ending in \"|\": \"01.03.00.24.00.01.|\" or \"01.06.00.01|\". Row 8\n"
        "(maximum current) also takes three, \"01.33.0A|\", the current in the third byte.\n");
    for (const CommandHelp& c : kCommands) {
        if (command == QLatin1String(c.name))
            return QStringLiteral("Usage: vantrelctl %1 [options]\n%2\n%3\n%4%5")
                .arg(QLatin1String(c.synopsis), QLatin1String(c.details), common, exitCodes,
                     QStringList{"send", "write", "configs", "provision"}.contains(command)
                         ? QLatin1Char('\n') + packets
                         : QString());
    }
    QString text = QStringLiteral(
        "Usage: vantrelctl COMMAND [options]\n"
        "Works the Vantrel controller board over its serial port from a terminal or a script.\n\n"
        "Commands:\n");
    for (const CommandHelp& c : kCommands)
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(c.name).leftJustified(10), QLatin1String(c.summary));
    return text + QLatin1Char('\n') + common + QLatin1Char('\n') + exitCodes + QLatin1Char('\n') +
           packets;
}
