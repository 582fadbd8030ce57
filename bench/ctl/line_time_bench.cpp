// How close vantrelctl comes to the line itself, against the simulated board at the line's
// real pace (9600 baud, 1.04 ms a character):
//   - wall time of `read` and of `write --verify`, each as a ratio to the line time of the
//     bytes exchanged (requests and replies); goal: within 2x with the default reply gap.
//     The same with --reply-gap 0 (the window's fixed read timing), for comparison;
//   - eight boards provisioned at once (eight simulated boards, eight `write --verify`
//     processes): total wall time as a ratio to one board's; goal: within 1.5x.
// Prints one table; exits with 1 when a goal is missed.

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
#include <vector>

namespace {

constexpr double kCharacterMs = 10.0 / 9600.0 * 1000.0; // 10 bits a character at 9600 baud
constexpr int kRuns = 5;

const QStringList kCommands{"01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
                            "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
                            "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};

class Board {
public:
    Board() {
        m_process.start(QStringLiteral(BOARD_PATH), {"--no-link", "--telemetry-ms", "0"});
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
    bool ok = false;
};

std::unique_ptr<QProcess> startCtl(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(VANTRELCTL_PATH), arguments);
    return process;
}

Timed finish(QProcess& process, const QElapsedTimer& clock) {
    Timed timed;
    process.waitForFinished(60000);
    timed.wallMs = double(clock.nsecsElapsed()) / 1e6;
    timed.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    timed.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    if (!timed.ok)
        std::fprintf(stderr, "vantrelctl failed: %s\n", process.readAllStandardError().constData());
    return timed;
}

Timed runCtl(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    const auto process = startCtl(arguments);
    return finish(*process, clock);
}

int replyBytes(const QJsonArray& replies) {
    int bytes = 0;
    for (const QJsonValue& reply : replies)
        bytes += int(QByteArray::fromHex(reply["hex"].toString().toLatin1()).size());
    return bytes;
}

// Characters on the line: the nine two-byte read requests and the board's replies.
int readBytes(const QJsonArray& replies) {
    return 9 * 2 + replyBytes(replies);
}

int writeVerifyBytes(const QJsonObject& json) {
    int bytes = 0;
    for (const QJsonValue& step : json["writes"].toArray())
        bytes += int(QByteArray::fromHex(step["request"]["hex"].toString().toLatin1()).size()) +
                 int(QByteArray::fromHex(step["reply"]["hex"].toString().toLatin1()).size());
    return bytes + readBytes(json["read_back"].toArray());
}

struct Ratio {
    double wallMs = 0;
    double lineMs = 0;
    double ratio() const { return wallMs / lineMs; }
};

Ratio median(std::vector<Ratio> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Ratio& a, const Ratio& b) { return a.ratio() < b.ratio(); });
    return runs[runs.size() / 2];
}

Ratio measureRead(const QString& port, const QString& gap) {
    std::vector<Ratio> runs;
    for (int i = 0; i < kRuns; ++i) {
        const Timed t = runCtl({"read", "-p", port, "--json", "--reply-gap", gap});
        runs.push_back({t.wallMs, readBytes(t.json["replies"].toArray()) * kCharacterMs});
    }
    return median(runs);
}

Ratio measureWrite(const QString& port, const QString& from, const QString& gap) {
    std::vector<Ratio> runs;
    for (int i = 0; i < kRuns; ++i) {
        const Timed t =
            runCtl({"write", "-p", port, "--from", from, "--verify", "--json", "--reply-gap", gap});
        runs.push_back({t.wallMs, writeVerifyBytes(t.json) * kCharacterMs});
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("nine.txt"));
    {
        QFile file(from);
        file.open(QIODevice::WriteOnly);
        file.write(kCommands.join(QLatin1Char('\n')).toUtf8() + "\n");
    }

    std::vector<std::unique_ptr<Board>> boards;
    for (int i = 0; i < 8; ++i)
        boards.push_back(std::make_unique<Board>());
    const QString& port = boards[0]->port();

    const Ratio read = measureRead(port, QStringLiteral("20"));
    const Ratio readFixed = measureRead(port, QStringLiteral("0"));
    const Ratio write = measureWrite(port, from, QStringLiteral("20"));
    const Ratio writeFixed = measureWrite(port, from, QStringLiteral("0"));

    // Eight boards at once, each with its own process, against one board alone.
    std::vector<double> single;
    std::vector<double> eight;
    for (int round = 0; round < 3; ++round) {
        single.push_back(
            runCtl({"write", "-p", port, "--from", from, "--verify", "--json"}).wallMs);
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> running;
        for (const auto& board : boards)
            running.push_back(
                startCtl({"write", "-p", board->port(), "--from", from, "--verify", "--json"}));
        bool allOk = true;
        for (const auto& process : running)
            allOk = finish(*process, clock).ok && allOk;
        eight.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!allOk)
            return 1;
    }
    std::sort(single.begin(), single.end());
    std::sort(eight.begin(), eight.end());
    const double parallel = eight[1] / single[1];

    std::printf("vantrelctl against the simulated board at 9600 baud (median of %d runs)\n", kRuns);
    std::printf("%-34s %10s %10s %8s %8s\n", "", "wall ms", "line ms", "ratio", "goal");
    const auto row = [](const char* what, const Ratio& r, const char* goal) {
        std::printf("%-34s %10.0f %10.0f %8.2f %8s\n", what, r.wallMs, r.lineMs, r.ratio(), goal);
    };
    row("read, reply gap 20 ms", read, "< 2");
    row("read, reply gap 0 (window timing)", readFixed, "");
    row("write --verify, reply gap 20 ms", write, "< 2");
    row("write --verify, reply gap 0", writeFixed, "");
    std::printf("%-34s %10.0f %10.0f %8.2f %8s\n", "8 boards at once vs 1 (write -v)", eight[1],
                single[1], parallel, "< 1.5");

    const bool met = read.ratio() < 2 && write.ratio() < 2 && parallel < 1.5;
    return met ? 0 : 1;
}
