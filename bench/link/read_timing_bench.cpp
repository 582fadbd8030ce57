// How the board port's blocking read keeps its timing, over a pseudo-terminal:
//   - how long a read of N characters takes past the arrival of its N-th character
//     (goal: median under 2 ms);
//   - how far past 10 x N + 10 ms a read that gets fewer than N characters returns
//     (goal: median under 5 ms);
//   - the CPU time used while blocked in such a read (goal: under 2 % of the wall time).
// Prints one table; exits with 1 when a goal is missed.

#include "base/app_error.h"
#include "cpu_time.h"
#include "link/serial_port_link.h"
#include "port_name.h"
#include "pty_peer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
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
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    Figures f;
    f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    f.p95 = values[std::size_t(std::ceil(0.95 * double(n))) - 1];
    f.max = values.back();
    return f;
}

bool allPassed = true;

void row(const char* what, const char* unit, int n, std::size_t runs, const Figures& f,
         double goal) {
    const bool met = f.median < goal;
    allPassed = allPassed && met;
    const QByteArray count = n > 0 ? QByteArray::number(n) : QByteArray("-");
    std::printf("%-34s %4s %5zu %9.3f %9.3f %9.3f  %s < %-6g %s\n", what, count.constData(), runs,
                f.median, f.p95, f.max, unit, goal, met ? "met" : "MISSED");
}

// The far end sends `count` characters `delay` after the read has started; returns how long
// the read went on past the moment the last of them was handed to the line.
double latencyPastLastCharacter(SerialPortLink& link, PtyPeer& peer, int count,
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
        std::fprintf(stderr, "read of %d returned %lld characters\n", count,
                     static_cast<long long>(reply.size()));
        allPassed = false;
    }
    return ms(returned - sent);
}

struct ShortRead {
    double overshootMs;
    double threadCpuShare;
    double processCpuShare;
};

// A read of `count` characters that gets only `partial` of them, part-way through its wait.
ShortRead shortRead(SerialPortLink& link, PtyPeer& peer, int count, int partial) {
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
        std::fprintf(stderr, "short read of %d returned %lld characters\n", count,
                     static_cast<long long>(reply.size()));
        allPassed = false;
    }
    return {wall - timeout, 100 * threadCpu / wall, 100 * processCpu / wall};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PtyPeer peer;
    SerialPortLink link;
    setPortName(link, peer.slavePath());
    try {
        link.open();
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }

    std::printf("Board port read timing over a pseudo-terminal (%s), times in ms\n\n",
                qPrintable(peer.slavePath()));
    std::printf("%-34s %4s %5s %9s %9s %9s  %s\n", "measure", "N", "runs", "median", "p95", "max",
                "goal (median)");

    // Read returns once its N-th character has come.
    for (const auto& [count, runs] : {std::pair{4, 200}, std::pair{40, 200}, std::pair{256, 100}}) {
        std::vector<double> late;
        for (int i = 0; i < runs; ++i)
            late.push_back(latencyPastLastCharacter(link, peer, count, 15ms));
        row("past the N-th character", "ms", count, late.size(), figures(late), 2);
    }

    // Reads that end at their time-out, and the CPU they use while they wait.
    std::vector<double> threadShare;
    std::vector<double> processShare;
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
        std::vector<double> overshoot;
        for (int i = 0; i < c.runs; ++i) {
            const ShortRead r = shortRead(link, peer, c.count, c.partial);
            overshoot.push_back(r.overshootMs);
            if (c.count >= 40) {
                threadShare.push_back(r.threadCpuShare);
                processShare.push_back(r.processCpuShare);
            }
        }
        row(c.what, "ms", c.count, overshoot.size(), figures(overshoot), 5);
    }

    std::printf("\nCPU while blocked in reads of N >= 40 (percent of the wall time)\n");
    row("CPU share, reading thread", "%", 0, threadShare.size(), figures(threadShare), 2);
    row("CPU share, whole process", "%", 0, processShare.size(), figures(processShare), 2);
    std::printf("(the whole process includes the pseudo-terminal's far end on its own thread)\n");

    link.close();
    return allPassed ? 0 : 1;
}
