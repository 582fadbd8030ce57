// vantrelctl: the Vantrel board from a terminal and from scripts. See `vantrelctl --help`.

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "ctl/ctl_stop.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

// Settles usage errors, --help and --version before any command runs; with both options set, help
// wins because it is tested first.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrelctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    CtlOptions options;
    try {
        // mid(1) drops the program's own name, so the parser sees only what the user typed.
        options = parseCtlArguments(QCoreApplication::arguments().mid(1));
    } catch (const UsageError& usage) {
        err << "vantrelctl: " << usage.message() << "\nTry 'vantrelctl --help'.\n";
        return ExitCode::kUsage;
    }
    if (options.help) {
        out << ctlUsage(options.command);
        return ExitCode::kDone;
    }
    if (options.showVersion) {
        out << "vantrelctl " << VANTREL_VERSION << " (Qt " << qVersion() << ")\n";
        return ExitCode::kDone;
    }
    // Comes before the command starts, so that a stop request during it is met through the flag
    // passed on below.
    catchStopSignals();
    return runCtlCommand(options, out, err, stopFlag(), ::isatty(STDERR_FILENO) == 1);
}
