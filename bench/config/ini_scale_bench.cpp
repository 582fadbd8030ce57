// cfg.ini at scale: how long listing the configurations, reading one key and writing one key
// take on files of 1,000, 10,000 and 100,000 configurations and on a file of 200 MB, each
// operation through ProfileFile as the window calls it (the file read anew on every call,
// every write on disk when it returns).
//
// Columns: list = every section name; read = one key of the last configuration (the whole
// file is passed before it is found); write = a new value for that key; create = one key of a
// new configuration at the end of the file; pick = the nine reads of a load; save = the nine
// writes and nine reads of a save. Each figure is the median of up to five runs, fewer when a
// figure takes long.
//
// Goals: time grows linearly (100,000 configurations within 15 times the time of 10,000 for
// list, read, write and create), 100,000 configurations list in under 1 s, and list, read,
// write and create each take under 3 s on the 200 MB file.
//
// Usage: config_ini_scale_bench [--files 1000,10000,100000,200MB]
//                               [--ops list,read,write,create,pick,save] [--dir DIR]
// The files go into a temporary folder under DIR (the system's temporary folder by default).
// Exit status 1 when a goal is missed, 2 when an operation gives a wrong result.

#include "config/profile_file.h"
#include "link/cp1251.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 kLargeFileBytes = 200'000'000;
constexpr int kMaxRuns = 5;
constexpr double kEnoughSeconds = 10.0;
constexpr double kGrowthGoal = 15.0;
constexpr double kListGoalSeconds = 1.0;
constexpr double kLargeFileGoalSeconds = 3.0;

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
    qint64 configurations = 0; // 0: as many as fill kLargeFileBytes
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
    while (c.configurations ? i < c.configurations : written + chunk.size() < kLargeFileBytes) {
        chunk += configurationBytes(i++);
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    written += file.write(chunk);
    return {i, written};
}

double residentPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

[[noreturn]] void wrong(const char* op, const QString& what) {
    std::fprintf(stderr, "%s gave a wrong result: %s\n", op, qPrintable(what));
    std::exit(2);
}

// Median seconds of up to kMaxRuns runs; one run when it takes long.
double timeRuns(const std::function<void(int)>& run) {
    std::vector<double> seconds;
    double total = 0;
    for (int r = 0; r < kMaxRuns && (r == 0 || total < kEnoughSeconds); ++r) {
        QElapsedTimer clock;
        clock.start();
        run(r);
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        total += seconds.back();
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    return n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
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
            for (const char* key : kKeys) {
                if (file.readString(last, key, " ").isEmpty())
                    wrong("pick", key);
            }
        });
    }
    return timeRuns([&](int r) {
        for (const char* key : kKeys)
            file.writeString(last, key, QStringLiteral("01.06.00.01.%1.|").arg(r));
        for (const char* key : kKeys) {
            if (file.readString(last, key, " ") != QStringLiteral("01.06.00.01.%1.|").arg(r))
                wrong("save", key);
        }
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
    const QStringList files = optionList(args, "--files", {"1000", "10000", "100000", "200MB"});
    const QString base = optionList(args, "--dir", {QString()}).value(0);
    QTemporaryDir dir((base.isEmpty() ? QDir::tempPath() : base) +
                      QStringLiteral("/config_ini_scale_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the files\n");
        return 2;
    }

    std::printf("cfg.ini operations through ProfileFile, seconds (median of up to %d runs)\n",
                kMaxRuns);
    std::printf("%-28s %9s", "file", "MB");
    for (const QString& op : ops)
        std::printf(" %9s", qPrintable(op));
    std::printf("\n");
    std::fflush(stdout);

    // seconds[file label][op]
    std::map<QString, std::map<QString, double>> seconds;
    for (const QString& label : files) {
        FileCase c{label, label.endsWith("MB") ? 0 : label.toLongLong()};
        const QString path = dir.filePath(label + QStringLiteral(".ini"));
        const Built built = writeFile(path, c);
        const QString title = c.configurations ? grouped(built.configurations) + " configurations"
                                               : label + " (" + grouped(built.configurations) + ")";
        std::printf("%-28s %9.1f", qPrintable(title), double(built.bytes) / 1e6);
        std::fflush(stdout);
        for (const QString& op : ops) {
            const double s = timeOp(op, path, built.configurations);
            seconds[label][op] = s;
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
        std::printf("%-44s %8.2f%s  goal under %g%s: %s\n", qPrintable(what), figure, unit, limit,
                    unit, met ? "met" : "MISSED");
    };
    const QStringList goalOps = {"list", "read", "write", "create"};
    if (seconds.count("10000") && seconds.count("100000")) {
        for (const QString& op : ops) {
            const double ratio = seconds["100000"][op] / seconds["10000"][op];
            if (goalOps.contains(op))
                goal(op + ": 100,000 / 10,000 configurations", ratio, kGrowthGoal, "x");
            else
                std::printf("%-44s %8.2fx\n", qPrintable(op + ": 100,000 / 10,000 configurations"),
                            ratio);
        }
    }
    if (seconds.count("100000") && ops.contains("list"))
        goal("list: 100,000 configurations", seconds["100000"]["list"], kListGoalSeconds, " s");
    if (seconds.count("200MB")) {
        for (const QString& op : ops) {
            if (goalOps.contains(op))
                goal(op + ": 200 MB", seconds["200MB"][op], kLargeFileGoalSeconds, " s");
        }
    }
    std::printf("peak resident memory: %.0f MB\n", residentPeakMB());
    return allMet ? 0 : 1;
}
