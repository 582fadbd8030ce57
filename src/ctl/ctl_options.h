#pragma once

#include "link/port_settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <stdexcept>

// The command line of vantrelctl: a subcommand, its arguments, and options that may stand
// anywhere after the program's name. Two tables say what it takes: the options
// (ctlOptionTable(), in ctl_options.cpp) and the subcommands (ctlCommandTable(), in
// ctl_commands.cpp). The parser, --help, the man page and the bash completion are made from
// them.

// What vantrelctl exits with: the constant's name, the status, and what it means. This list
// is the only one: the constants of ExitCode, kExitStatuses, --help, the man page's EXIT
// STATUS and the bash completion are made from it; the README's table is compared with it by
// tests/ctl/docs_test.cpp. A command or option name stands between backquotes.
#define VANTRELCTL_EXIT_STATUSES(X)                                                                \
    X(kDone, 0, "done")                                                                            \
    X(kFailure, 1,                                                                                 \
      "another failure: cfg.ini could not be written, stayed locked by another program, or is "    \
      "too large to read")                                                                         \
    X(kUsage, 2,                                                                                   \
      "a bad command line or bad input (an unknown configuration, a command that breaks the "      \
      "packet rules or that Windows-1251 cannot hold, a file that is not nine commands): "         \
      "nothing was sent or written; for `configs check`, a command breaks the packet rules")       \
    X(kPort, 3,                                                                                    \
      "the port cannot be opened (missing, held by another program, no access, not a serial "      \
      "device, settings refused), or it failed or vanished during the exchange")                   \
    X(kNoAnswer, 4,                                                                                \
      "the board sent not a single character back (a wrong port, an unpowered board, a broken "    \
      "cable): nothing was saved")                                                                 \
    X(kVerifyFailed, 5,                                                                            \
      "`write` or `provision` read back commands that differ from those written")                  \
    X(kOtherAnswer, 6,                                                                             \
      "the board answered something else than a reply of the form the request expects, a reply "   \
      "that cannot be told apart from the telemetry in it, or a stored command read differently "  \
      "each time: nothing was saved")                                                              \
    X(kInterrupted, 130, "stopped by Ctrl+C, SIGTERM or SIGHUP; the port has been released")

namespace ExitCode {
#define VANTRELCTL_EXIT_CONSTANT(name, status, meaning) inline constexpr int name = status;
VANTRELCTL_EXIT_STATUSES(VANTRELCTL_EXIT_CONSTANT)
#undef VANTRELCTL_EXIT_CONSTANT
} // namespace ExitCode

struct ExitStatus {
    int code;
    const char* meaning;
};

// The exit statuses in the order --help lists them.
inline constexpr ExitStatus kExitStatuses[] = {
#define VANTRELCTL_EXIT_ROW(name, status, meaning) {status, meaning},
    VANTRELCTL_EXIT_STATUSES(VANTRELCTL_EXIT_ROW)
#undef VANTRELCTL_EXIT_ROW
};

// A command line that cannot be run: the message says what is wrong with it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct CtlOptions {
    QString command;       // "ports", "version", ... ; empty with --help or --version alone
    QStringList arguments; // the subcommand's own words after its name
    bool help = false;     // --help: the usage of the command, or of the program
    bool showVersion = false;

    QString port;               // -p/--port: a device path or a port name
    PortSettings line;          // the line settings; the port name is set from `port`
    int replyGapMs = 20;        // --reply-gap
    bool replyEndByForm = true; // off with --no-reply-end, and with --reply-gap 0
    QString tracePath;          // --trace: a file, or "-" for standard error
    bool json = false;
    QString cfgPath; // --cfg; empty: the configurator's own cfg.ini

    QString configName;            // send, write: --config
    QString fromFile;              // write: --from
    bool verify = true;            // write: off with --no-verify (--verify is the default)
    bool force = false;            // write, send: --force sends texts that break the rules
    QString saveName;              // read: --save
    bool replace = false;          // read: --replace
    std::optional<double> seconds; // monitor: --seconds
    bool reconnect = false;        // monitor: --reconnect
    QString outputPath;            // monitor: --output, appended to

    QStringList ports;        // provision: every -p, in order
    QString portsFrom;        // provision: --ports-from
    bool allAdapters = false; // provision: --all-adapters
    QString reportPath;       // provision: --report, CSV or JSON by its extension
};

// One option of vantrelctl. Adding one is a row of the table in ctl_options.cpp, and its
// long name in the rows of the subcommands that take it (ctl_commands.cpp).
struct CtlOption {
    QStringList names; // the short name first, if it has one: {"-p", "--port"}
    // The name of its value in --help and the man page; nullptr: it takes none. The bash
    // completion offers file names for FILE, port names for PORT and configuration names for
    // NAME.
    const char* value;
    const char* help; // one sentence for --help and the man page, without its full stop
    // Sets the option; raises UsageError for a value it cannot take.
    void (*apply)(CtlOptions& options, const QString& value);
    bool everyCommand = false;          // taken by every subcommand, not only those naming it
    QStringList (*choices)() = nullptr; // the values the bash completion offers
};

// Every option, in the order --help lists them.
std::span<const CtlOption> ctlOptionTable();

// The option of that name ("-p", "--port"), or nullptr.
const CtlOption* findCtlOption(const QString& name);

// The packet rules, as --help and the man page state them.
QString ctlPacketRules();

// The subcommands, in the order --help lists them.
QStringList ctlCommands();

// Raises UsageError for a command line that cannot be run.
CtlOptions parseCtlArguments(const QStringList& arguments);

// Raises UsageError when the command line holds words after the subcommand's name.
void takeNoWords(const CtlOptions& options);

// The text of --help: for the program, or for one subcommand.
QString ctlUsage(const QString& command = QString());
