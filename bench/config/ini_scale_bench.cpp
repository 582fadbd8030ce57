// cfg.ini at scale: how long listing the configurations, reading one key and writing one key
// take on files of 1,000, 10,000 and 100,000 configurations, on a file of 200 MB and on one
// 64 KiB under the largest the program reads (ProfileFile::kMaxBytes), each operation as the
// window calls it (the file read anew on every call, every write on disk when it returns).
//
// Columns: list = every section name; read = one key of the last configuration (the whole
// file is passed before it is found); write = a new value for that key; create = one key of a
// new configuration at the end of the file; pick = the load of a configuration (its nine keys
// from one read); save = the window's whole save: the nine keys in one replace of the file,
// then the load that shows them. Each figure is the shortest of up to 25 runs, fewer when
// they take long (the machine may be busy with other work, which only adds time). Each run
// is a process of its own, started with the processor's caches cold and the file in the
// system's file cache, as the window finds it when the engineer clicks.
//
// Goals: time grows linearly (100,000 configurations within 15 times the time of 10,000 for
// list, read, write and create), 100,000 configurations list in under 1 s, list, read,
// write and create each take under 3 s on the 200 MB file, and the save under 1.5 s there.
//
// Usage: config_ini_scale_bench [--files 1000,10000,100000,200MB,limit]
//                               [--ops list,read,write,create,pick,save] [--dir DIR]
//                               [--limit SECONDS]
// --limit stops a run that takes longer and shows ">SECONDS" for it.
// The files go into a temporary folder under DIR (the system's temporary folder by default).
// Exit status 1 when a goal is missed, 2 when an operation gives a wrong result.

#include "base/cp1251.h"
#include "config/configurations.h"
#include "config/profile_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kLargeFileBytes = 200'000'000;
constexpr int kMaxRuns = 25;
constexpr double kEnoughSeconds = 3.0;
constexpr double kGrowthGoal = 15.0;
constexpr double kListGoalSeconds = 1.0;
constexpr double kLargeFileGoalSeconds = 3.0;
constexpr double kSaveGoalSeconds = 1.5;

// Seconds after which a run is stopped (--limit); 0 for none.
double runLimitSeconds = 0;

const char* const kAllOps[] = {"list", "read", "write", "create", "pick", "save"};
const char* const kKeys[] = {"CMD_1", "CMD_2", "CMD_3", "CMD_4", "CMD_5",
                             "CMD_6", "CMD_7", "CMD_8", "CMD_9"};

// Names as engineers give them: Cyrillic and Latin, numbered.
QString configurationName(qint64 i) {
    const QString number = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    return (i % 2 ? QStringLiteral("Насос ") : QStringLiteral("Fan_")) + number;
}

QByteArray configurationBytes(qint64 i) {
    QByteArray bytes = '[' + toCp1251(configurationName(i)) + "]\r\n";
    for (int k = 1; k <= 9; ++k) {
        bytes += "CMD_" + QByteArray::number(k) + "=01.06.00.01.";
        bytes += QByteArray::number(10 + (i + k) % 90) + '.';
        bytes += QByteArray::number(10 + k) + ".|\r\n";
    }
    return bytes;
}

struct FileCase {
    QString label;
    qint64 configurations = 0; // 0: as many as fill `bytes`
    qint64 bytes = kLargeFileBytes;
};

struct Built {
    qint64 configurations;
    qint64 bytes;
};

Built writeFile(const QString& path, const FileCase& c) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    QByteArray chunk;
    qint64 written = 0;
    qint64 i = 0;
    // Filled to just under the size: the next configuration would not fit.
    while (c.configurations ? i < c.configurations
                            : written + chunk.size() + configurationBytes(i).size() <= c.bytes) {
        chunk += configurationBytes(i++);
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    written += file.write(chunk);
    return {i, written};
}

// The most memory one operation took, over all the runs so far.
double operationPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

[[noreturn]] void wrong(const char* op, const QString& what) {
    std::fprintf(stderr, "%s gave a wrong result: %s\n", op, qPrintable(what));
    std::exit(2);
}

// Passes over memory larger than the processor's caches, so that the next run finds them as
// cold as a click in the window does after other work. The runs' processes do not inherit
// this memory, so that it counts in none of their figures.
void coolCaches() {
    constexpr std::size_t kSize = std::size_t(64) << 20;
    static char* const other = [] {
        void* memory =
            ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED || ::madvise(memory, kSize, MADV_DONTFORK) != 0)
            std::exit(2);
        return static_cast<char*>(memory);
    }();
    for (std::size_t i = 0; i < kSize; i += 64)
        ++other[i];
}

// One run in a process of its own, which starts with its memory as fresh as the program's is
// when it lists the configurations at start-up: the memory an operation takes costs the
// system a fault per page the first time, and in a long-running process the small files would
// find theirs ready from the run before while the large ones would not. The seconds of the
// operation alone; the exit status of the run when it went wrong.
double runOnce(const std::function<void(int)>& run, int r) {
    coolCaches();
    int channel[2];
    if (::pipe(channel) != 0)
        std::exit(2);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QElapsedTimer clock;
        clock.start();
        run(r);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const bool sent = ::write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
        ::_exit(sent ? 0 : 2);
    }
    ::close(channel[1]);
    pollfd wait{channel[0], POLLIN, 0};
    const int waitMs = runLimitSeconds > 0 ? int(runLimitSeconds * 1000) : -1;
    if (::poll(&wait, 1, waitMs) == 0) {
        // Past the limit: the run is stopped, and the figure says only that it took longer.
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(channel[0]);
        return std::numeric_limits<double>::infinity();
    }
    double seconds = 0;
    const bool got = ::read(channel[0], &seconds, sizeof seconds) == sizeof seconds;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(2);
    return seconds;
}

// The shortest of several runs: other work on the machine only ever adds to a run's time.
// Runs repeat until kMaxRuns or kEnoughSeconds; an operation that takes long runs once.
double timeRuns(const std::function<void(int)>& run) {
    double best = 0;
    double total = 0;
    for (int r = 0; r < kMaxRuns && (r == 0 || total < kEnoughSeconds); ++r) {
        const double seconds = runOnce(run, r);
        best = r == 0 ? seconds : std::min(best, seconds);
        total += seconds;
    }
    return best;
}

double timeOp(const QString& op, const QString& path, qint64 configurations) {
    const QString last = configurationName(configurations - 1);
    ProfileFile file(path);
    if (op == "list") {
        return timeRuns([&](int) {
            const QStringList names = file.readSections();
            if (names.size() < configurations || names[configurations - 1] != last)
                wrong("list", QString::number(names.size()) + " names");
        });
    }
    if (op == "read") {
        return timeRuns([&](int) {
            if (file.readString(last, "CMD_9", " ").isEmpty())
                wrong("read", last);
        });
    }
    if (op == "write") {
        return timeRuns([&](int r) {
            const QString value = QStringLiteral("01.06.00.01.%1.09.|").arg(r);
            file.writeString(last, "CMD_9", value);
            if (file.readString(last, "CMD_9", " ") != value)
                wrong("write", value);
        });
    }
    if (op == "create") {
        return timeRuns([&](int r) {
            const QString name = QStringLiteral("Новая %1").arg(r);
            file.writeString(name, "CMD_1", "01.03.00.00.00.01.|");
        });
    }
    if (op == "pick") {
        return timeRuns([&](int) {
            for (const QString& text : readConfigurationTexts(file, last)) {
                if (text.isEmpty())
                    wrong("pick", last);
            }
        });
    }
    return timeRuns([&](int r) {
        RowTexts texts;
        for (std::size_t row = 0; row < texts.size(); ++row)
            texts.at(row) = QStringLiteral("01.06.00.01.%1.%2.|").arg(r).arg(row);
        writeConfigurationTexts(file, last, texts);
        if (readConfigurationTexts(file, last) != texts)
            wrong("save", last);
    });
}

QStringList optionList(const QStringList& args, const QString& name, const QStringList& all) {
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return all;
    return args[at + 1].split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString grouped(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    QStringList allOps;
    for (const char* op : kAllOps)
        allOps << QLatin1String(op);
    const QStringList ops = optionList(args, "--ops", allOps);
    const QStringList files =
        optionList(args, "--files", {"1000", "10000", "100000", "200MB", "limit"});
    const QString base = optionList(args, "--dir", {QString()}).value(0);
    runLimitSeconds = optionList(args, "--limit", {"0"}).value(0).toDouble();
    QTemporaryDir dir((base.isEmpty() ? QDir::tempPath() : base) +
                      QStringLiteral("/config_ini_scale_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return 2;
    }

    std::printf("cfg.ini operations through ProfileFile, seconds (shortest of up to %d runs)\n",
                kMaxRuns);
    std::printf("%-28s %9s", "file", "MB");
    for (const QString& op : ops)
        std::printf(" %9s", qPrintable(op));
    std::printf("\n");
    std::fflush(stdout);

    // seconds[file label][op]
    std::map<QString, std::map<QString, double>> seconds;
    for (const QString& label : files) {
        FileCase c{label, 0};
        if (label == "limit") // room left for the configurations that create adds
            c.bytes = ProfileFile::kMaxBytes - (qint64(64) << 10);
        else if (!label.endsWith("MB"))
            c.configurations = label.toLongLong();
        const QString path = dir.filePath(label + QStringLiteral(".ini"));
        const Built built = writeFile(path, c);
        const QString title = c.configurations ? grouped(built.configurations) + " configurations"
                                               : label + " (" + grouped(built.configurations) + ")";
        std::printf("%-28s %9.1f", qPrintable(title), double(built.bytes) / 1e6);
        std::fflush(stdout);
        for (const QString& op : ops) {
            const double s = timeOp(op, path, built.configurations);
            seconds[label][op] = s;
            if (std::isinf(s))
                std::printf(" %9s", qPrintable(QStringLiteral(">%1").arg(runLimitSeconds)));
            else
                std::printf(" %9.4f", s);
            std::fflush(stdout);
        }
        std::printf("\n");
        QFile::remove(path);
    }

    bool allMet = true;
    const auto goal = [&allMet](const QString& what, double figure, double limit,
                                const char* unit) {
        const bool met = figure < limit;
        allMet = allMet && met;
        const QString shown = std::isinf(figure) ? QStringLiteral("over the limit")
                                                 : QString::number(figure, 'f', 2) + unit;
        std::printf("%-44s %14s  goal under %g%s: %s\n", qPrintable(what), qPrintable(shown), limit,
                    unit, met ? "met" : "MISSED");
    };
    const QStringList goalOps = {"list", "read", "write", "create"};
    if (seconds.count("10000") && seconds.count("100000")) {
        for (const QString& op : ops) {
            const double ratio = seconds["100000"][op] / seconds["10000"][op];
            if (goalOps.contains(op))
                goal(op + ": 100,000 / 10,000 configurations", ratio, kGrowthGoal, "x");
            else
                std::printf("%-44s %14s\n", qPrintable(op + ": 100,000 / 10,000 configurations"),
                            qPrintable(QString::number(ratio, 'f', 2) + 'x'));
        }
    }
    if (seconds.count("100000") && ops.contains("list"))
        goal("list: 100,000 configurations", seconds["100000"]["list"], kListGoalSeconds, " s");
    if (seconds.count("200MB")) {
        for (const QString& op : ops) {
            if (goalOps.contains(op))
                goal(op + ": 200 MB", seconds["200MB"][op], kLargeFileGoalSeconds, " s");
        }
        if (ops.contains("save"))
            goal("save: 200 MB", seconds["200MB"]["save"], kSaveGoalSeconds, " s");
    }
    std::printf("peak resident memory of a run (the process with its one operation): %.0f MB\n",
                operationPeakMB());
    return allMet ? 0 : 1;
}
