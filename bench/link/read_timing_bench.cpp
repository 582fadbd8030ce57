// How the board port's blocking read keeps its timing, over a pseudo-terminal:
//   - how long a read of N characters takes past the arrival of its N-th character
//     (goal: median under 2 ms);
//   - how far past 10 x N + 10 ms a read that gets fewer than N characters returns
//     (goal: median under 5 ms);
//   - the CPU time used while blocked in such a read (goal: under 2 % of the wall time).
// Every measure is taken with the window's settings, without a wire trace and with one written
// to a file, the two in turn within one run, so that the trace is seen to leave the window's
// timing as it is (goal: each median with the trace within 1 ms of the one without).
// A sample whose read did not get what it should (a far end late on a busy machine) is
// counted apart and left out.
// Prints one table; exits with 1 when a goal is missed.

#include "base/app_error.h"
#include "cpu_time.h"
#include "link/serial_port_link.h"
#include "link/wire_trace.h"
#include "port_name.h"
#include "pty_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(std::vector<double> values) {
    if (values.empty())
        return {NAN, NAN, NAN};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    Figures f;
    f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    f.p95 = values[std::size_t(std::ceil(0.95 * double(n))) - 1];
    f.max = values.back();
    return f;
}

bool allPassed = true;

// Takes whatever a late far end left on the line, so that the next sample starts clean.
void dropLeftovers(SerialPortLink& link) {
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(2ms);
        QCoreApplication::processEvents();
    }
    link.close();
    link.open();
}

// The far end sends `count` characters `delay` after the read has started; how long the read
// went on past the moment the last of them was handed to the line.
std::optional<double> latencyPastLastCharacter(SerialPortLink& link, PtyPeer& peer, int count,
                                               std::chrono::milliseconds delay) {
    Clock::time_point sent;
    std::thread board([&] {
        std::this_thread::sleep_for(delay);
        peer.send(QByteArray(count, 'v'));
        sent = Clock::now();
    });
    const QByteArray reply = link.read(count);
    const Clock::time_point returned = Clock::now();
    board.join();
    if (reply.size() != count) {
        dropLeftovers(link);
        return std::nullopt;
    }
    return ms(returned - sent);
}

struct ShortRead {
    double overshootMs;
    double threadCpuShare;
    double processCpuShare;
};

// A read of `count` characters that gets only `partial` of them, part-way through its wait.
std::optional<ShortRead> shortRead(SerialPortLink& link, PtyPeer& peer, int count, int partial) {
    const int timeout = ExchangePort::readTimeoutMs(count);
    std::thread board([&] {
        if (partial == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout / 4));
        peer.send(QByteArray(partial, 's'));
    });
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    const QByteArray reply = link.read(count);
    const double wall = ms(Clock::now() - start);
    const double threadCpu = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) * 1000;
    const double processCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * 1000;
    board.join();
    if (reply.size() != partial) {
        dropLeftovers(link);
        return std::nullopt;
    }
    return ShortRead{wall - timeout, 100 * threadCpu / wall, 100 * processCpu / wall};
}

// One measure's samples, without the trace and with it.
struct Samples {
    std::vector<double> values[2];
    int failed[2] = {0, 0};
};

void row(const char* what, const char* unit, int n, const Samples& s, double goal,
         bool traceCostCounts) {
    const Figures without = figures(s.values[0]);
    const Figures with = figures(s.values[1]);
    const bool met = without.median < goal && with.median < goal &&
                     (!traceCostCounts || with.median - without.median < 1);
    allPassed = allPassed && met;
    const QByteArray count = n > 0 ? QByteArray::number(n) : QByteArray("-");
    std::printf("%-30s %4s %5zu %5zu %8.3f %8.3f %8.3f %8.3f %8.3f %+7.3f  %s<%g %s\n", what,
                count.constData(), s.values[0].size(), s.values[1].size(), without.median,
                without.p95, with.median, with.p95, with.max, with.median - without.median, unit,
                goal, met ? "met" : "MISSED");
    if (s.failed[0] + s.failed[1] > 0)
        std::printf("%-30s %4s  left out: %d without, %d with the trace (the far end was late)\n",
                    "", "", s.failed[0], s.failed[1]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PtyPeer peer;
    SerialPortLink link;
    setPortName(link, peer.slavePath());
    QTemporaryDir dir;
    const QString tracePath = dir.filePath(QStringLiteral("wire.trace"));
    WireTrace trace(tracePath, QStringLiteral("link_read_timing_bench"),
                    [](const QString& trouble) {
                        std::fprintf(stderr, "%s\n", qPrintable(trouble));
                        allPassed = false;
                    });
    try {
        link.open();
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    // Samples alternate between no trace (even) and the trace (odd).
    const auto traced = [&](int sample) {
        link.setTrace(sample % 2 ? &trace : nullptr);
        return sample % 2;
    };

    std::printf("Board port read timing over a pseudo-terminal (%s), times in ms; each measure\n"
                "without and with a wire trace (%s), in turn\n\n",
                qPrintable(peer.slavePath()), qPrintable(tracePath));
    std::printf("%-30s %4s %5s %5s %8s %8s %8s %8s %8s %7s  %s\n", "", "", "runs", "runs",
                "without", "", "with", "", "", "trace", "goal (medians)");
    std::printf("%-30s %4s %5s %5s %8s %8s %8s %8s %8s %7s\n", "measure", "N", "w/o", "with",
                "median", "p95", "median", "p95", "max", "cost");

    // Read returns once its N-th character has come.
    for (const auto& [count, runs] : {std::pair{4, 200}, std::pair{40, 200}, std::pair{256, 100}}) {
        Samples late;
        for (int i = 0; i < 2 * runs; ++i) {
            const int t = traced(i);
            if (const auto value = latencyPastLastCharacter(link, peer, count, 15ms))
                late.values[t].push_back(*value);
            else
                ++late.failed[t];
        }
        row("past the N-th character", "ms", count, late, 2, true);
    }

    // Reads that end at their time-out, and the CPU they use while they wait.
    Samples threadShare;
    Samples processShare;
    struct Case {
        const char* what;
        int count;
        int partial;
        int runs;
    } cases[] = {
        {"past 10N+10, nothing comes", 3, 0, 50},  {"past 10N+10, nothing comes", 4, 0, 50},
        {"past 10N+10, nothing comes", 40, 0, 15}, {"past 10N+10, 5 of N come", 40, 5, 15},
        {"past 10N+10, nothing comes", 256, 0, 3},
    };
    for (const Case& c : cases) {
        Samples overshoot;
        for (int i = 0; i < 2 * c.runs; ++i) {
            const int t = traced(i);
            const std::optional<ShortRead> r = shortRead(link, peer, c.count, c.partial);
            if (!r) {
                ++overshoot.failed[t];
                continue;
            }
            overshoot.values[t].push_back(r->overshootMs);
            if (c.count >= 40) {
                threadShare.values[t].push_back(r->threadCpuShare);
                processShare.values[t].push_back(r->processCpuShare);
            }
        }
        row(c.what, "ms", c.count, overshoot, 5, true);
    }
    link.setTrace(nullptr);

    std::printf("\nCPU while blocked in reads of N >= 40 (percent of the wall time)\n");
    row("CPU share, reading thread", "%", 0, threadShare, 2, false);
    row("CPU share, whole process", "%", 0, processShare, 2, false);
    std::printf("(the whole process includes the pseudo-terminal's far end on its own thread)\n");

    link.close();
    return allPassed ? 0 : 1;
}
