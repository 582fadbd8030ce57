#pragma once

#include <QString>
#include <QStringList>

// The configurator's command line. It is read before the window library starts, so that
// --help and --version work over SSH and in scripts, where there is no display.
struct ConfiguratorOptions {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QString cfgFile;      // --cfg FILE: the configurations file instead of the one found
    QString port;         // --port PATH: opened at start without the settings dialog
    QString trace;        // --trace FILE, else VANTREL_TRACE: the wire trace (link/wire_trace.h)
    bool english = false; // --lang en, else VANTREL_LANG=en: the window in English
    QString refusal;      // for Refuse: what is wrong, in one line
};

// Exit code of a command line that is refused, as for any misused command.
constexpr int kUsageExitCode = 2;

// arguments[0] is the program, as in argv. traceFromEnvironment is the value of
// VANTREL_TRACE, which --trace overrides; languageFromEnvironment that of VANTREL_LANG,
// which --lang overrides ("ru" or "en"; empty is "ru").
ConfiguratorOptions parseConfiguratorOptions(const QStringList& arguments,
                                             const QString& traceFromEnvironment = QString(),
                                             const QString& languageFromEnvironment = QString());

// The text of --help; cfgNow is the cfg.ini the program would use with the options given.
QString configuratorHelp(const QString& cfgNow);
// The text of --version: the program's version and the version of Qt it runs on.
QString configuratorVersion();
