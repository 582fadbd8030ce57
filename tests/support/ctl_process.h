#pragma once

// vantrelctl run as a script runs it. The test defines VANTRELCTL_PATH.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct CtlRun {
    int code = -1; // -1: it did not finish, or did not end normally
    QString out;
    QString err;
};

// Runs vantrelctl to its end.
inline CtlRun finishCtl(QProcess& process, int timeoutMs = 60000) {
    CtlRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("vantrelctl did not finish");
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline CtlRun runCtl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VANTRELCTL_PATH), arguments);
    return finishCtl(process);
}

// Runs every command line at once, each vantrelctl its own process, and returns their ends
// in the same order.
inline std::vector<CtlRun> runCtlAtOnce(const std::vector<QStringList>& commandLines) {
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QStringList& arguments : commandLines) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(QStringLiteral(VANTRELCTL_PATH), arguments);
    }
    std::vector<CtlRun> runs;
    for (const auto& process : running)
        runs.push_back(finishCtl(*process));
    return runs;
}

inline QStringList outputLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}
