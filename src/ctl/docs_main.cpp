// vantrel-docs: makes the manual pages and vantrelctl's bash completion at build time (see
// docs/CMakeLists.txt and ctl/ctl_docs.h). Not installed.
//
//   vantrel-docs ctl VERSION TEMPLATE PAGE COMPLETION
//   vantrel-docs sim VERSION TEMPLATE PAGE BOARD_PROGRAM
//   vantrel-docs page VERSION TEMPLATE PAGE

#include "ctl/ctl_docs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

namespace {

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocsError("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Written whole or not at all, so that a failed run leaves no page that looks made.
void writeText(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw DocsError("cannot write " + path.toStdString());
}

// The board's --help, from the program just built.
QString simHelp(const QString& program) {
    QProcess board;
    board.start(program, {QStringLiteral("--help")});
    if (!board.waitForFinished(30000) || board.exitStatus() != QProcess::NormalExit ||
        board.exitCode() != 0)
        throw DocsError("no --help from " + program.toStdString());
    return QString::fromUtf8(board.readAllStandardOutput());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString what = arguments.value(1);
    const qsizetype needed = what == QLatin1String("page") ? 5 : 6;
    if (arguments.size() != needed || !QStringList{"ctl", "sim", "page"}.contains(what)) {
        std::fputs("usage: vantrel-docs ctl VERSION TEMPLATE PAGE COMPLETION\n"
                   "       vantrel-docs sim VERSION TEMPLATE PAGE BOARD_PROGRAM\n"
                   "       vantrel-docs page VERSION TEMPLATE PAGE\n",
                   stderr);
        return 2;
    }
    const QString& version = arguments[2];
    try {
        const QString pageTemplate = readText(arguments[3]);
        if (what == QLatin1String("ctl")) {
            writeText(arguments[4], ctlManPage(pageTemplate, version));
            writeText(arguments[5], ctlBashCompletion(version));
        } else if (what == QLatin1String("sim")) {
            writeText(arguments[4], simManPage(pageTemplate, version, simHelp(arguments[5])));
        } else {
            writeText(arguments[4], plainManPage(pageTemplate, version));
        }
    } catch (const DocsError& error) {
        std::fprintf(stderr, "vantrel-docs: %s: %s\n", qPrintable(arguments[3]), error.what());
        return 1;
    }
    return 0;
}
