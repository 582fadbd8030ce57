#pragma once

#include "ctl/ctl_options.h"

#include <QTextStream>
#include <csignal>

// Runs one vantrelctl command: results go to out, messages to err. stop is set by the
// Ctrl+C handler; a board exchange then gives up and the port is released. Returns the
// exit status (ExitCode).
int runCtlCommand(const CtlOptions& options, QTextStream& out, QTextStream& err,
                  const volatile std::sig_atomic_t* stop, bool progressOnErr);
