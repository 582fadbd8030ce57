/*
 * The handler and the rest of the program share two flags of a type that a signal handler may
 * safely write.
 */
#include "ctl/ctl_stop.h"

#include "ctl/ctl_options.h"

#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_portHeld = 0;

void onStopSignal(int) {
    if (g_portHeld) {
        g_stop = 1;
        return;
    }
    // Only async-signal-safe calls may stand here, hence write() and _exit() rather than streams
    // and exit().
    static const char kMessage[] = "vantrelctl: interrupted\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(ExitCode::kInterrupted);
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

const volatile std::sig_atomic_t* stopFlag() {
    return &g_stop;
}

PortHeld::PortHeld() {
    g_portHeld = 1;
}

PortHeld::~PortHeld() {
    g_portHeld = 0;
}
