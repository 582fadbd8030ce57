// vantrelctl: the Vantrel board from a terminal and from scripts. See `vantrelctl --help`.

#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

// The first Ctrl+C ends the running exchange and releases the port; a second one, should
// that hang, ends the program at once.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrelctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    CtlOptions options;
    try {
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
    catchStopSignals();
    return runCtlCommand(options, out, err, &g_stop, ::isatty(STDERR_FILENO) == 1);
}
