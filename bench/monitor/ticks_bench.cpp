// Days at a machine, compressed: the periodic tick runs back to back against a board that
// answers every telemetry read at once, and the program's own CPU time per tick and its
// resident memory are compared between the start and the end of the run.
//
// The board streams an H frame and a link reply on every tick. By default the read-outs stay
// 0, so the periodic clear never comes: the exchange log and the two charted series grow as
// fast as they can and must stay within their bounds. With "running" the read-outs show a
// running drive instead: a chart point on every tick and a clear every 59 ticks.
//
// Usage: monitor_ticks_bench [ticks] [running]   (ticks at least 20000; 200000 by default)
// Exit status 1 when a goal is missed.

#include "app/tform1.h"
#include "dialog_recorder.h"
#include "monitor/exchange_log_widget.h"
#include "monitor/stairs_line_series_widget.h"
#include "scripted_port.h"
#include "window_timers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr long kWindowTicks = 10000;
// CPU time is taken per slice of ticks; a window's figure is the median of its slices, so
// that a burst of other work on the shared machine does not pass for a slower program.
constexpr long kSliceTicks = 1000;
constexpr long kSlicesPerWindow = kWindowTicks / kSliceTicks;
constexpr double kCpuGrowthGoal = 0.25;
constexpr double kMemoryGrowthGoalMB = 10.0;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// An H frame whose values wander, so that the chart keeps redrawing changing steps.
QByteArray hFrame(long tick) {
    QByteArray frame("H", 1);
    frame += char((tick / 7) % 20);
    frame += char((tick * 13) % 256);
    frame += char((tick / 3) % 12);
    return frame;
}

struct WindowCost {
    double meanUs = 0;   // CPU per tick over the whole window
    double medianUs = 0; // CPU per tick in the median slice
};

WindowCost windowCost(const QList<double>& sliceSeconds, qsizetype firstSlice) {
    QList<double> slices = sliceSeconds.mid(firstSlice, kSlicesPerWindow);
    WindowCost cost;
    for (double s : slices)
        cost.meanUs += s;
    cost.meanUs = cost.meanUs / kWindowTicks * 1e6;
    std::sort(slices.begin(), slices.end());
    cost.medianUs =
        (slices[(kSlicesPerWindow - 1) / 2] + slices[kSlicesPerWindow / 2]) / 2 / kSliceTicks * 1e6;
    return cost;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    long ticks = 200000;
    bool running = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "running") == 0)
            running = true;
        else
            ticks = std::max(2 * kWindowTicks, std::atol(argv[i]));
    }
    ticks = (ticks + kWindowTicks - 1) / kWindowTicks * kWindowTicks;

    DialogRecorder dialogs;
    auto* port = new ScriptedPort;
    TForm1 form(port);
    stopTimers(form);
    form.show();
    QCoreApplication::processEvents();

    port->open();
    long tick = 0;
    port->stream = [&tick] { return "E1!x" + hFrame(tick); };
    form.CheckBox1->setChecked(true);
    if (running) {
        form.Label18->setText(QStringLiteral("47.5"));
        form.Label15->setText(QStringLiteral("2850"));
        form.Label23->setText(QStringLiteral("1.2"));
    }

    QList<double> sliceSeconds;
    double memoryAtFirstWindow = 0;
    double sliceStart = processCpuSeconds();
    for (tick = 1; tick <= ticks; ++tick) {
        form.Timer1Timer();
        // Between ticks the event loop repaints what the tick changed.
        QCoreApplication::processEvents();
        if (tick % kSliceTicks == 0) {
            // The scripted port remembers every exchange; the real one keeps nothing.
            port->events.clear();
            port->writes.clear();
            port->reads.clear();
            port->readSizes.clear();
            const double now = processCpuSeconds();
            sliceSeconds << now - sliceStart;
            sliceStart = now;
        }
        if (tick == kWindowTicks)
            memoryAtFirstWindow = residentMB();
    }
    const double memoryAtEnd = residentMB();

    const WindowCost first = windowCost(sliceSeconds, 0);
    const WindowCost last = windowCost(sliceSeconds, sliceSeconds.size() - kSlicesPerWindow);
    const double cpuGrowth = last.medianUs / first.medianUs - 1;
    const double memoryGrowth = memoryAtEnd - memoryAtFirstWindow;
    const bool cpuOk = cpuGrowth <= kCpuGrowthGoal;
    const bool memoryOk = memoryGrowth < kMemoryGrowthGoalMB;

    std::printf("monitor ticks: %ld (port connected, H frame and link reply on every tick, "
                "%s, cycle ticked)\n",
                ticks, running ? "read-outs of a running drive" : "read-outs 0");
    std::printf("held at the end: log %lld lines, Series1 %zu points, Series2 %zu points, "
                "errors shown %lld\n",
                static_cast<long long>(form.Memo1->lines().size()),
                form.Series1->trace().points().size(), form.Series2->trace().points().size(),
                static_cast<long long>(dialogs.errors.size()));
    std::printf("cpu per tick, ticks 1-%ld: median %.1f us (mean %.1f us)\n", kWindowTicks,
                first.medianUs, first.meanUs);
    std::printf("cpu per tick, ticks %ld-%ld: median %.1f us (mean %.1f us); "
                "%+.1f %%, goal within %.0f %%: %s\n",
                ticks - kWindowTicks + 1, ticks, last.medianUs, last.meanUs, cpuGrowth * 100,
                kCpuGrowthGoal * 100, cpuOk ? "met" : "MISSED");
    std::printf("cpu per tick, median of each window of %ld ticks, us:", kWindowTicks);
    for (qsizetype slice = 0; slice < sliceSeconds.size(); slice += kSlicesPerWindow)
        std::printf(" %.0f", windowCost(sliceSeconds, slice).medianUs);
    std::printf("\n");
    std::printf("resident memory at %ld ticks: %.1f MB\n", kWindowTicks, memoryAtFirstWindow);
    std::printf("resident memory at %ld ticks: %.1f MB (%+.1f MB, goal under %.0f MB): %s\n", ticks,
                memoryAtEnd, memoryGrowth, kMemoryGrowthGoalMB, memoryOk ? "met" : "MISSED");
    std::fflush(stdout);
    return cpuOk && memoryOk ? 0 : 1;
}
