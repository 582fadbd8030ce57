#pragma once

#include "ctl/ctl_options.h"

#include <QTextStream>
#include <csignal>
#include <span>

namespace ctl {
class CtlRun; // one command's run, in ctl_commands.cpp
} // namespace ctl

// One subcommand of vantrelctl. Adding one is a row of the table in ctl_commands.cpp and its
// handler, a member of CtlRun; its options are rows of the table in ctl_options.cpp.
struct CtlCommand {
    const char* name;
    // Its command line after "vantrelctl", as the usage and the man page show it: literal
    // words and options in lower case, values in capitals, [optional], (one | other).
    const char* form;
    const char* summary; // its line in the list of --help
    const char* details; // what `vantrelctl COMMAND --help` and the man page say of it
    // The long names of the options it takes, besides those every command takes. A command
    // that takes --port needs it.
    QStringList options;
    // Checks what the parser cannot tell from the options alone (its words, options that go
    // together); raises UsageError. nullptr: the command takes no words.
    void (*check)(const CtlOptions& options);
    int (ctl::CtlRun::*handler)();
};

// Every subcommand, in the order --help lists them.
std::span<const CtlCommand> ctlCommandTable();

// The subcommand of that name, or nullptr.
const CtlCommand* findCtlCommand(const QString& name);

// Whether the subcommand takes the option: one every subcommand takes, or one its row names.
bool takesOption(const CtlCommand& command, const CtlOption& option);

// Runs one vantrelctl command: results go to out, messages to err. stop is set by the
// Ctrl+C handler; a board exchange then gives up and the port is released. Returns the
// exit status (ExitCode).
int runCtlCommand(const CtlOptions& options, QTextStream& out, QTextStream& err,
                  const volatile std::sig_atomic_t* stop, bool progressOnErr);
