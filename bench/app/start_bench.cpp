// How long the configurator takes to appear: from exec to its window mapped on the X server,
// against a bare Qt Widgets window (app_bare_window) under the same Xvfb. The two start
// alternately, nine times each; the medians and their ratio are printed. Goal: within 1.3x.
//
// The benchmark starts its own Xvfb on a free display and watches the root window for the
// first top-level window mapped; no window manager runs, so the map is the program's own.
// The configurator runs with a cfg.ini of its own in a temporary folder.
//
// Usage: app_start_bench [--runs N] [CONFIGURATOR...]. Further configurator executables (an
// earlier build, say) are measured in the same rounds, for a before and after on the same
// machine at the same time; the goal is judged on the first. Exits with 1 when the goal is
// missed, 2 on a failure.

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoal = 1.3;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "app_start_bench: %s\n", why.c_str());
    std::exit(2);
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnv);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        fail("cannot start " + arguments[0]);
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Xvfb on a free display, told through -displayfd.
struct Xvfb {
    pid_t pid = 0;
    std::string display;

    Xvfb() {
        std::array<int, 2> pipeEnds{};
        if (::pipe(pipeEnds.data()) != 0)
            fail("no pipe");
        pid = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                     "1600x1000x24", "-nolisten", "tcp"},
                    {});
        ::close(pipeEnds[1]);
        std::string number;
        char c = 0;
        while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeEnds[0]);
        if (number.empty())
            fail("Xvfb did not start");
        display = ":" + number;
    }
    ~Xvfb() { stop(pid); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
};

// Milliseconds from the start of the program to the first window mapped on the root.
double timeToMapped(xcb_connection_t* x, const std::vector<std::string>& program,
                    const std::string& display) {
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program, {"DISPLAY=" + display});
    double ms = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    stop(pid);
    if (ms < 0)
        fail("the X server went away");
    // Let the server finish with the window before the next start.
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<std::string> configurators;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] != '-')
            configurators.emplace_back(argv[i]);
        else
            fail("usage: app_start_bench [--runs N] [CONFIGURATOR...]");
    }
    if (configurators.empty())
        configurators.emplace_back(CONFIGURATOR_PATH);

    const Xvfb xvfb;
    xcb_connection_t* x = xcb_connect(xvfb.display.c_str(), nullptr);
    if (xcb_connection_has_error(x))
        fail("cannot connect to Xvfb on " + xvfb.display);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    char folder[] = "/tmp/vantrel-start-bench-XXXXXX";
    if (!::mkdtemp(folder))
        fail("no temporary folder");
    const std::string cfg = std::string(folder) + "/cfg.ini";
    // The bare window first, then each configurator with the cfg.ini of the benchmark.
    std::vector<std::vector<std::string>> programs{{BARE_WINDOW_PATH}};
    for (const std::string& configurator : configurators)
        programs.push_back({configurator, "--cfg", cfg});

    // One start of each first, unmeasured: the programs and Qt's libraries into the cache.
    for (const std::vector<std::string>& program : programs)
        timeToMapped(x, program, xvfb.display);

    // Each round starts every program once, in an order turned by one each round, so that
    // none always follows the same one.
    std::vector<std::vector<double>> ms(programs.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t which = (k + std::size_t(run)) % programs.size();
            ms[which].push_back(timeToMapped(x, programs[which], xvfb.display));
        }
    xcb_disconnect(x);
    std::remove(cfg.c_str());
    std::remove((cfg + ".lock").c_str());
    ::rmdir(folder);

    const double bareMedian = median(ms[0]);
    std::printf("exec to window mapped, median of %d, interleaved:\n", runs);
    std::printf("  %7.1f ms          bare Qt Widgets window\n", bareMedian);
    double firstRatio = 0;
    for (std::size_t k = 1; k < programs.size(); ++k) {
        const double ratio = median(ms[k]) / bareMedian;
        if (k == 1)
            firstRatio = ratio;
        std::printf("  %7.1f ms %5.2fx  %s\n", median(ms[k]), ratio, programs[k][0].c_str());
    }
    const bool met = firstRatio <= kGoal;
    std::printf("goal: within %.1fx of the bare window: %s\n", kGoal, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
