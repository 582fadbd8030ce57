#pragma once

#include "link/port_settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// The command line of vantrelctl: a subcommand, its arguments, and options that may stand
// anywhere after the program's name.

// What vantrelctl exits with. The same list is written out in its --help (ctlUsage in
// ctl_options.cpp), in docs/man/vantrelctl.1 (EXIT STATUS) and in README.md (the vantrelctl
// section): a change here is a change in all three.
namespace ExitCode {
inline constexpr int kDone = 0;
inline constexpr int kFailure = 1;       // anything below does not cover (cfg.ini not written)
inline constexpr int kUsage = 2;         // bad command line or input: nothing was sent
inline constexpr int kPort = 3;          // the port cannot be opened, or failed or vanished
inline constexpr int kNoAnswer = 4;      // the board sent not a single character back
inline constexpr int kVerifyFailed = 5;  // the board does not hold what was written
inline constexpr int kOtherAnswer = 6;   // the board answered something else than the reply
inline constexpr int kInterrupted = 130; // Ctrl+C (128 + SIGINT)
} // namespace ExitCode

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

// The subcommands, in the order --help lists them.
QStringList ctlCommands();

// Raises UsageError for a command line that cannot be run.
CtlOptions parseCtlArguments(const QStringList& arguments);

// The text of --help: for the program, or for one subcommand.
QString ctlUsage(const QString& command = QString());
