// vantrel-board-sim: a stand-in for the Vantrel board on a pseudo-terminal. See README.md.

#include "pty_server.h"
#include "sim_options.h"
#include "store_file.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// Set by the signal handler and tested by serve before each turn of its loop; volatile
// sig_atomic_t is a type a handler may write.
volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

int closeFile(std::FILE* file) {
    return std::fclose(file);
}

} // namespace

// Sets up in an order that matters: options and stored commands are checked before a terminal is
// opened, and the links need its slave path. Bad options return 2, a failed setup step 1, and
// help, version or a requested stop 0. Locals are destroyed in reverse order, so the link objects
// go before the terminal they point to.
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
    // Without a store path the default commands stay; a store that reports an error ends the run
    // rather than falling back on them.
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
    // Starts from the mask before the block, less the three signals, in case the parent process
    // had them blocked. ppoll installs it in one step with the wait, so a signal that comes just
    // after serve tested g_stop stays pending and ends that ppoll with EINTR.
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
    TerminalLink announcement;
    if (options.announce) {
        std::string directory = options.linkDirectory;
        if (directory.empty()) {
            // Never empty: an unset or empty variable gives the /tmp folder, so front() has a
            // character to read.
            directory = defaultAnnounceDirectory();
            // Relative to what? The configurator and vantrelctl run in folders of their own.
            if (directory.front() != '/') {
                std::fprintf(stderr, "%s: %s must be an absolute path, not \"%s\"\n",
                             program.c_str(), kBoardDirectoryVariable, directory.c_str());
                return 1;
            }
        }
        if (const std::string error = announce(announcement, directory, terminal.slavePath());
            !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 1;
        }
    }
    TerminalLink namedLink;
    if (!options.linkPath.empty()) {
        if (const std::string error = namedLink.create(options.linkPath, terminal.slavePath());
            !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return 1;
        }
    }

    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    const auto openLog = [&](const std::string& path, File& file) {
        // No path is no failure: the file stays null, which serve takes as that log being off.
        if (path.empty())
            return true;
        file.reset(std::fopen(path.c_str(), "ab"));
        if (!file)
            std::fprintf(stderr, "%s: cannot write %s\n", program.c_str(), path.c_str());
        return file != nullptr;
    };
    File trace(nullptr, closeFile);
    File lineLog(nullptr, closeFile);
    if (!openLog(options.tracePath, trace) || !openLog(options.lineLogPath, lineLog))
        return 1;
    ServeOptions serveOptions;
    serveOptions.verbose = options.verbose;
    // Borrowed pointers: trace and lineLog keep ownership and must live until serve returns.
    serveOptions.trace = trace.get();
    serveOptions.lineLog = lineLog.get();

    // Comes after the links are made, so a program that waits for this line finds them in place.
    // Without the flush, stdout into a pipe would hold the line back in its buffer while serve
    // runs.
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
    settings.flashWriteTime = milliseconds(options.flashWriteMs);
    SimulatedBoard board(settings, commands, SimClock::now());
    board.onError = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    };
    if (options.verbose) {
        board.onRequest = [](const std::string& request) {
            std::fprintf(stderr, "board: %s\n", request.c_str());
        };
    }

    // A given seed of 0 counts as given. Otherwise the run draws its own, and verbose prints it so
    // that the same noise can be had again.
    const std::uint32_t seed = options.seed ? *options.seed : std::random_device()();
    if (options.verbose && options.noiseRate > 0.0)
        std::fprintf(stderr, "board: noise %g, seed %u\n", options.noiseRate, unsigned(seed));
    // Left empty, it lets PacedLine choose: 5 ms on a paced line, nothing on an unpaced one. A
    // given 0 means no reaction time even with pacing on.
    std::optional<std::chrono::nanoseconds> reaction;
    if (options.reactMs)
        reaction = milliseconds(*options.reactMs);
    LineToPc toPc{
        PacedLine(options.pacing ? PacedLine::kCharacterTimeAt9600 : std::chrono::nanoseconds(0),
                  reaction),
        LineNoise(options.noiseRate, seed),
        UsbAdapter(milliseconds(options.usbLatencyMs), std::size_t(options.usbPacket))};
    serve(terminal, board, toPc, serveOptions, waitMask, g_stop);
    return 0;
}
