// vantrel-board-sim: a stand-in for the Vantrel board on a pseudo-terminal. See README.md.

#include "pty_server.h"
#include "sim_options.h"
#include "store_file.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace boardsim;
    const std::string program = argc > 0 ? argv[0] : "vantrel-board-sim";
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(),
                     usageText(program).c_str());
        return 2;
    }
    const SimOptions& options = parsed.options;
    if (options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vantrel-board-sim %s\n", VANTREL_VERSION);
        return 0;
    }

    StoredCommands commands = defaultStoredCommands();
    if (!options.storePath.empty()) {
        StoreLoadResult loaded = loadStoreFile(options.storePath);
        if (!loaded.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), loaded.error.c_str());
            return 1;
        }
        commands = loaded.commands;
    }

    // The stop signals stay blocked except while the board waits, so that one arriving at
    // any moment ends the next wait and the link is always removed on the way out.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, signal);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigdelset(&waitMask, signal);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }

    // Nobody has to read our output after the first line; a closed pipe is no reason to end.
    std::signal(SIGPIPE, SIG_IGN);

    PseudoTerminal terminal;
    if (const std::string error = terminal.open(); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    Announcement announcement;
    if (options.announce) {
        const std::string directory =
            options.linkDirectory.empty() ? defaultAnnounceDirectory() : options.linkDirectory;
        if (const std::string error = announcement.create(directory, terminal.slavePath());
            !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 1;
        }
    }
    std::printf("%s\n", terminal.slavePath().c_str());
    std::fflush(stdout);

    BoardSettings settings;
    settings.firmware = options.firmware;
    settings.address = options.address;
    settings.telemetryMode = options.stream ? TelemetryMode::Stream : TelemetryMode::WhileQuiet;
    settings.telemetryPeriod = milliseconds(options.telemetryMs);
    settings.storePath = options.storePath;
    settings.writeProtected = options.writeProtect;
    settings.dropWrite = options.dropWrite;
    SimulatedBoard board(settings, commands, SimClock::now());
    board.onError = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    };
    if (options.verbose) {
        board.onRequest = [](const std::string& request) {
            std::fprintf(stderr, "board: %s\n", request.c_str());
        };
    }
    PacedLine line(options.pacing ? PacedLine::kCharacterTimeAt9600 : std::chrono::nanoseconds(0));
    std::FILE* trace = nullptr;
    if (!options.tracePath.empty()) {
        trace = std::fopen(options.tracePath.c_str(), "ab");
        if (!trace) {
            std::fprintf(stderr, "%s: cannot write %s\n", program.c_str(),
                         options.tracePath.c_str());
            return 1;
        }
    }
    serve(terminal, board, line, waitMask, g_stop, options.verbose, trace);
    if (trace)
        std::fclose(trace);
    return 0;
}
