// How close vantrelctl comes to the line itself, against the simulated board at the line's
// real pace (9600 baud, 1.04 ms a character, the board answering 5 ms after a request):
//   - wall time of `read` and of `write` (which reads back, --verify), each as a ratio to the
//     line time of the bytes exchanged (requests and replies), median of 7 runs; goal: within
//     1.3x. The same with the reply-end rule off (--no-reply-end: the quiet gap alone ends a
//     reply) and with the window's fixed read timing (--reply-gap 0), for comparison;
//   - the same goals behind a USB adapter's bursts (1.5x), once the simulated board can
//     deliver its characters that way (its --usb-latency-ms; the rows are left out before);
//   - eight boards provisioned at once (eight simulated boards, eight `write` processes):
//     total wall time as a ratio to one board's; goal: within 1.5x;
//   - eight boards in one `provision` (eight threads of one process) as a ratio to one
//     `provision` of one board; goal: within 1.3x.
// The boards run at a fixed real-time priority (chrt -f) above everything the benchmark and
// the machine run, so that the line's pace is the board's and not the machine's load. A run
// that fails is reported and left out of its median.
//
// With --parallel it measures the boards at once alone. With --noise RATE [--runs N] it counts
// instead, against a board that corrupts that share of
// the characters it sends (its --noise): of N reads and N writes, the right results, the clear
// failures, and the wrong results reported as success (goal: none). The truth is the board's
// store file.
//
// Prints its tables; exits with 1 when a goal is missed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kCharacterMs = 10.0 / 9600.0 * 1000.0; // 10 bits a character at 9600 baud
constexpr int kRuns = 7;
constexpr int kBoardPriority = 20; // SCHED_FIFO
constexpr double kReactionMs = 5;  // the board's answer starts this long after a request

const QStringList kCommands{"01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
                            "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
                            "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};

// The command that starts a program at a real-time priority, when the system lets this user
// do so; empty when not.
QStringList priorityPrefix(int priority = kBoardPriority) {
    static const bool permitted = [] {
        QProcess chrt;
        chrt.start(QStringLiteral("chrt"), {"-f", QString::number(kBoardPriority), "true"});
        return chrt.waitForFinished(5000) && chrt.exitStatus() == QProcess::NormalExit &&
               chrt.exitCode() == 0;
    }();
    if (!permitted)
        return {};
    return {"chrt", "-f", QString::number(priority)};
}

// vantrelctl runs at the usual priority, as the machine lets it; with this prefix at a
// real-time one below the board's, so that its figure is its own and not the machine's load.
QStringList ctlPrefix;

bool boardKnows(const QString& option) {
    QProcess help;
    help.start(QStringLiteral(BOARD_PATH), {"--help"});
    help.waitForFinished(5000);
    return help.readAllStandardOutput().contains(option.toLatin1());
}

class Board {
public:
    explicit Board(const QStringList& options) {
        QStringList command = priorityPrefix();
        command << QStringLiteral(BOARD_PATH) << "--no-link"
                << "--telemetry-ms"
                << "0";
        command += options;
        m_process.start(command.takeFirst(), command);
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Board() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    const QString& port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

struct Timed {
    double wallMs = 0;
    QJsonObject json;
    int code = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return code == 0; }
};

std::unique_ptr<QProcess> startCtl(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QStringList command = ctlPrefix + QStringList{QStringLiteral(VANTRELCTL_PATH)} + arguments;
    process->start(command.takeFirst(), command);
    return process;
}

Timed finish(QProcess& process, const QElapsedTimer& clock) {
    Timed timed;
    process.waitForFinished(60000);
    timed.wallMs = double(clock.nsecsElapsed()) / 1e6;
    timed.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    timed.out = process.readAllStandardOutput();
    timed.err = process.readAllStandardError();
    timed.json = QJsonDocument::fromJson(timed.out).object();
    return timed;
}

Timed runCtl(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    const auto process = startCtl(arguments);
    return finish(*process, clock);
}

int hexBytes(const QJsonValue& reply) {
    return int(QByteArray::fromHex(reply["hex"].toString().toLatin1()).size());
}

// Characters on the line: the nine two-byte read requests and the board's replies.
int readBytes(const QJsonArray& replies) {
    int bytes = 9 * 2;
    for (const QJsonValue& reply : replies)
        bytes += hexBytes(reply);
    return bytes;
}

int writeBytes(const QJsonObject& json) {
    int bytes = readBytes(json["read_back"].toArray());
    for (const QJsonValue& step : json["writes"].toArray())
        bytes += hexBytes(step["request"]) + hexBytes(step["reply"]);
    return bytes;
}

struct Ratio {
    double wallMs = 0;
    double lineMs = 0;
    double ratio() const { return wallMs / lineMs; }
};

struct Measured {
    std::optional<Ratio> median; // none when every run failed
    int failed = 0;
    int requests = 0;
    // The ratio of a program that took no time of its own: the line and the board's reaction.
    double floor() const { return (median->lineMs + requests * kReactionMs) / median->lineMs; }
};

// Runs a command kRuns times; the failed runs are counted and left out of the median.
Measured measure(const QStringList& arguments, int (*lineBytes)(const QJsonObject&), int requests) {
    std::vector<Ratio> runs;
    Measured measured;
    measured.requests = requests;
    for (int i = 0; i < kRuns; ++i) {
        const Timed t = runCtl(arguments + QStringList{"--json"});
        if (!t.ok()) {
            ++measured.failed;
            std::fprintf(stderr, "failed run (exit %d): vantrelctl %s\n%s", t.code,
                         qPrintable(arguments.join(QLatin1Char(' '))), t.err.constData());
            continue;
        }
        runs.push_back({t.wallMs, lineBytes(t.json) * kCharacterMs});
    }
    if (!runs.empty()) {
        std::sort(runs.begin(), runs.end(),
                  [](const Ratio& a, const Ratio& b) { return a.ratio() < b.ratio(); });
        measured.median = runs[runs.size() / 2];
    }
    return measured;
}

bool allMet = true;

void row(const QString& what, const Measured& m, double goal) {
    const QByteArray goalText = goal > 0 ? "< " + QByteArray::number(goal) : QByteArray();
    const bool met = goal <= 0 || (m.median && m.median->ratio() < goal && m.failed == 0);
    allMet = allMet && met;
    if (m.median)
        std::printf("%-42s %8.0f %8.0f %6.2f %6.2f %6d %6s %s\n", qPrintable(what),
                    m.median->wallMs, m.median->lineMs, m.median->ratio(), m.floor(), m.failed,
                    goalText.constData(), goal > 0 ? (met ? "met" : "MISSED") : "");
    else
        std::printf("%-42s %8s %8s %6s %6s %6d %6s %s\n", qPrintable(what), "-", "-", "-", "-",
                    m.failed, goalText.constData(), goal > 0 ? "MISSED" : "");
}

// A kind of line between vantrelctl and the board.
struct Line {
    const char* name;
    QStringList boardOptions;
    double goal;
};

void lineTimes(const Line& line, const QString& from) {
    const Board board(line.boardOptions);
    const QStringList port{"-p", board.port()};
    // read asks for each command until two replies agree: twice on a clean line.
    const auto readLine = [](const QJsonObject& json) {
        return readBytes(json["replies"].toArray()) * json["reads"].toInt() / 9;
    };
    const QStringList write{"write", "--from", from};
    // Each of the nine read twice; ten writes and nine reads back.
    constexpr int kRead = 18;
    constexpr int kWrite = 19;
    std::printf("\n%s\n", line.name);
    row("read", measure(QStringList{"read"} + port, readLine, kRead), line.goal);
    row("write (read back)", measure(write + port, writeBytes, kWrite), line.goal);
    row("read, reply-end rule off",
        measure(QStringList{"read", "--no-reply-end"} + port, readLine, kRead), 0);
    row("write, reply-end rule off",
        measure(write + port + QStringList{"--no-reply-end"}, writeBytes, kWrite), 0);
    row("read, window's timing (--reply-gap 0)",
        measure(QStringList{"read", "--reply-gap", "0"} + port, readLine, kRead), 0);
    row("write, window's timing (--reply-gap 0)",
        measure(write + port + QStringList{"--reply-gap", "0"}, writeBytes, kWrite), 0);
    ctlPrefix = priorityPrefix(kBoardPriority - 10);
    if (!ctlPrefix.isEmpty()) {
        row("read, vantrelctl at real-time priority too",
            measure(QStringList{"read"} + port, readLine, kRead), 0);
        row("write, vantrelctl at real-time priority too",
            measure(write + port, writeBytes, kWrite), 0);
        ctlPrefix.clear();
    }
}

// The median of the rounds of eight at once against one alone, as a row of the table.
void parallelRow(const char* what, std::vector<double> eight, std::vector<double> single,
                 int failed, double goal) {
    const QString goalText = QStringLiteral("< %1").arg(goal);
    if (single.empty()) {
        std::printf("%-42s %8s %8s %6s %6d %6s MISSED\n", what, "-", "-", "-", failed,
                    qPrintable(goalText));
        allMet = false;
        return;
    }
    std::sort(single.begin(), single.end());
    std::sort(eight.begin(), eight.end());
    const double a = eight[eight.size() / 2];
    const double b = single[single.size() / 2];
    const bool met = a / b < goal && failed == 0;
    allMet = allMet && met;
    std::printf("%-42s %8.0f %8.0f %6.2f %6d %6s %s\n", what, a, b, a / b, failed,
                qPrintable(goalText), met ? "met" : "MISSED");
}

void parallelBoards(const QString& from, const QString& cfg) {
    std::vector<std::unique_ptr<Board>> boards;
    for (int i = 0; i < 8; ++i)
        boards.push_back(std::make_unique<Board>(QStringList()));
    std::printf("\n%-42s %8s %8s %6s %6s %6s\n", "", "8 at once", "1 alone", "ratio", "failed",
                "goal");
    std::vector<double> single;
    std::vector<double> eight;
    int failed = 0;
    for (int round = 0; round < 3; ++round) {
        const Timed one = runCtl({"write", "-p", boards[0]->port(), "--from", from});
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> running;
        for (const auto& board : boards)
            running.push_back(startCtl({"write", "-p", board->port(), "--from", from}));
        bool allOk = one.ok();
        for (const auto& process : running)
            allOk = finish(*process, clock).ok() && allOk;
        if (!allOk) {
            ++failed;
            continue;
        }
        single.push_back(one.wallMs);
        eight.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    parallelRow("8 boards at once vs 1 (write)", eight, single, failed, 1.5);

    single.clear();
    eight.clear();
    failed = 0;
    const QStringList provision{"provision", "--cfg", cfg, "--config", "NINE"};
    QStringList all;
    for (const auto& board : boards)
        all << "-p" << board->port();
    for (int round = 0; round < kRuns; ++round) {
        const Timed one = runCtl(provision + QStringList{"-p", boards[0]->port()});
        const Timed many = runCtl(provision + all);
        if (!one.ok() || !many.ok()) {
            ++failed;
            continue;
        }
        single.push_back(one.wallMs);
        eight.push_back(many.wallMs);
    }
    parallelRow("8 boards in one provision vs 1", eight, single, failed, 1.3);
}

// What the board keeps, from its store file; its commands at start before the first write.
QStringList storedCommands(const QString& storeFile) {
    QFile file(storeFile);
    QStringList rows = kCommands;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.size() > 2 && line[0] >= '1' && line[0] <= '9' && line[1] == '=')
            rows[line[0] - '1'] = QString::fromLatin1(line.mid(2)).trimmed();
    }
    return rows;
}

// Of `runs` reads and writes against a noisy line: right, clearly failed, wrong but exit 0.
void noiseCounts(const QString& rate, int runs, const QTemporaryDir& dir) {
    if (!boardKnows(QStringLiteral("--noise"))) {
        std::printf("the simulated board has no --noise option yet: nothing counted\n");
        allMet = false;
        return;
    }
    const QString store = dir.filePath(QStringLiteral("board.store"));
    const Board board({"--noise", rate, "--store", store});
    QStringList written = kCommands;
    int right[2] = {0, 0};
    int clear[2] = {0, 0};
    int wrong[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        const Timed read = runCtl({"read", "-p", board.port()});
        const QStringList printed =
            QString::fromUtf8(read.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!read.ok())
            ++clear[0];
        else if (printed == storedCommands(store))
            ++right[0];
        else
            ++wrong[0];

        // Each write changes the set frequency, so that a write the board did not keep shows.
        written[4] = QStringLiteral("01.06.00.02.%1.%2.|")
                         .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                         .arg(i % 256, 2, 16, QLatin1Char('0'))
                         .toUpper();
        const QString from = dir.filePath(QStringLiteral("noise.txt"));
        QFile file(from);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(written.join(QLatin1Char('\n')).toUtf8() + "\n");
        file.close();
        const Timed write = runCtl({"write", "-p", board.port(), "--from", from});
        if (!write.ok())
            ++clear[1];
        else if (storedCommands(store) == written)
            ++right[1];
        else
            ++wrong[1];
    }
    std::printf("vantrelctl against the simulated board with --noise %s, %d runs each\n",
                qPrintable(rate), runs);
    std::printf("%-10s %8s %14s %24s\n", "", "right", "clear failure", "wrong, reported as done");
    std::printf("%-10s %8d %14d %24d\n", "read", right[0], clear[0], wrong[0]);
    std::printf("%-10s %8d %14d %24d\n", "write", right[1], clear[1], wrong[1]);
    allMet = wrong[0] == 0 && wrong[1] == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype noise = arguments.indexOf(QStringLiteral("--noise")); noise > 0) {
        const qsizetype runs = arguments.indexOf(QStringLiteral("--runs"));
        noiseCounts(arguments.value(noise + 1), runs > 0 ? arguments.value(runs + 1).toInt() : 200,
                    dir);
        return allMet ? 0 : 1;
    }

    const QString from = dir.filePath(QStringLiteral("nine.txt"));
    {
        QFile file(from);
        file.open(QIODevice::WriteOnly);
        file.write(kCommands.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    std::printf(
        "vantrelctl against the simulated board at 9600 baud, median of %d runs; the "
        "board %s\n",
        kRuns,
        priorityPrefix().isEmpty()
            ? "at the usual priority (chrt -f is not permitted here)"
            : qPrintable(QStringLiteral("at real-time priority %1 (chrt -f)").arg(kBoardPriority)));
    std::printf("%-42s %8s %8s %6s %6s %6s %6s\n", "", "wall ms", "line ms", "ratio", "floor",
                "failed", "goal");
    std::printf("(floor: the ratio of a program that took no time, the line and the board's %g ms "
                "reaction alone)\n",
                kReactionMs);

    std::vector<Line> lines{{"Line pace, the board answering 5 ms after a request", {}, 1.3}};
    if (boardKnows(QStringLiteral("--usb-latency-ms")))
        lines.push_back(
            {"Behind a USB adapter (FTDI defaults: 16 ms latency, 62-character packets)",
             {"--usb-latency-ms", "16", "--usb-packet", "62"},
             1.5});
    // --parallel: the boards at once alone.
    if (!arguments.contains(QStringLiteral("--parallel"))) {
        for (const Line& line : lines)
            lineTimes(line, from);
    }
    // The same nine commands as the configuration NINE of a cfg.ini (CMD_5 is row 6, CMD_6
    // row 5).
    const QString cfg = dir.filePath(QStringLiteral("cfg.ini"));
    {
        QFile file(cfg);
        file.open(QIODevice::WriteOnly);
        QByteArray text = "[NINE]\r\n";
        const int rowOfKey[] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
        for (int key = 1; key <= 9; ++key)
            text += QStringLiteral("CMD_%1=%2\r\n")
                        .arg(key)
                        .arg(kCommands[rowOfKey[key - 1] - 1])
                        .toLatin1();
        file.write(text);
    }
    parallelBoards(from, cfg);
    return allMet ? 0 : 1;
}
