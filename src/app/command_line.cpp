/*
 * Turns the program's arguments and two environment values into one options record, and builds the
 * help and version texts. Parsing prints nothing and does not end the program: the caller learns
 * from the record's action whether to run, show a text or refuse. The environment values come in
 * as parameters, and an option given on the command line takes precedence over them.
 */
#include "app/command_line.h"

#include "app/window_language.h"

#include <QCommandLineParser>

namespace {
const QString kProgram = QStringLiteral("vantrel-configurator");
} // namespace

ConfiguratorOptions parseConfiguratorOptions(const QStringList& arguments,
                                             const QString& traceFromEnvironment,
                                             const QString& languageFromEnvironment) {
    QCommandLineParser parser;
    // "-cfg" reads as "--cfg", not as the letters c, f and g.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The option descriptions stay empty because the help text is written out in configuratorHelp,
    // not generated by the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption cfg(QStringLiteral("cfg"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption trace(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("LANG"));
    parser.addOptions({help, version, cfg, port, trace, lang});

    ConfiguratorOptions options;
    // Marks the shared record as refused and returns a copy of it. Fields filled in earlier stay
    // as they are, so the action must be checked before they are used.
    auto refuse = [&](const QString& why) {
        options.action = ConfiguratorOptions::Action::Refuse;
        options.refusal = why;
        return options;
    };
    // parse just reports a failure, whereas QCommandLineParser's process would print a message and
    // exit by itself.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));
    // Help wins when both are given. The checks below still run, so "--help --cfg=" is refused and
    // not answered with the help text.
    if (parser.isSet(help))
        options.action = ConfiguratorOptions::Action::ShowHelp;
    else if (parser.isSet(version))
        options.action = ConfiguratorOptions::Action::ShowVersion;
    options.cfgFile = parser.value(cfg);
    options.port = parser.value(port);
    // Testing isSet and not the value keeps "--trace=" from falling back to the environment; the
    // empty name is refused below. An empty environment value is accepted.
    options.trace = parser.isSet(trace) ? parser.value(trace) : traceFromEnvironment;
    // value() is empty both for a missing option and for "--cfg=", so isSet is needed to tell them
    // apart.
    if (parser.isSet(cfg) && options.cfgFile.isEmpty())
        return refuse(QStringLiteral("Empty file name after '--cfg'."));
    if (parser.isSet(port) && options.port.isEmpty())
        return refuse(QStringLiteral("Empty port name after '--port'."));
    if (parser.isSet(trace) && options.trace.isEmpty())
        return refuse(QStringLiteral("Empty file name after '--trace'."));
    const QString language = parser.isSet(lang) ? parser.value(lang) : languageFromEnvironment;
    // An empty environment value counts as not set and leaves the default language, while an empty
    // "--lang=" goes on to the lookup.
    if (!parser.isSet(lang) && language.isEmpty())
        return options;
    const std::optional<WindowLanguage> known = windowLanguageNamed(language);
    if (!known)
        return refuse(QStringLiteral("The window has no language '%1' (%2); it speaks ru or en.")
                          .arg(language, parser.isSet(lang) ? QStringLiteral("--lang")
                                                            : QStringLiteral("VANTREL_LANG")));
    options.english = *known == WindowLanguage::English;
    return options;
}

QString configuratorHelp(const QString& cfgNow) {
    // Both texts go through a single arg call, which replaces the markers in one pass. With
    // chained calls, a "%1" or "%2" inside the first text inserted could be taken for a marker.
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "Sets up the Vantrel controller board, between a PROFIBUS DP bus and a frequency\n"
               "converter, over its USB serial adapter.\n"
               "\n"
               "Options:\n"
               "  -h, --help      Show this help and end.\n"
               "  -v, --version   Show the program's version and Qt's, and end.\n"
               "  --cfg FILE      Keep the configurations in FILE instead of cfg.ini.\n"
               "  --port PATH     Open this serial port at start (e.g. /dev/ttyUSB0) as\n"
               "                  \"Открыть СОМ порт\" does, without its settings dialog;\n"
               "                  later opens preselect it in the dialog.\n"
               "  --trace FILE    Record every byte on the serial line and every event of the\n"
               "                  port in FILE (appended to); VANTREL_TRACE=FILE does the same.\n"
               "  --lang LANG     The window's language: ru (the default) or en;\n"
               "                  VANTREL_LANG=LANG does the same.\n"
               "\n"
               "Without --cfg, cfg.ini lies beside the program when that folder is writable or\n"
               "the file is there, else in $XDG_CONFIG_HOME/vantrel/ (~/.config/vantrel/).\n"
               "With these options the configurations are in: %2\n")
        .arg(kProgram, cfgNow);
}

QString configuratorVersion() {
    // VANTREL_VERSION must expand to a string literal, as QStringLiteral takes nothing else.
    // qVersion gives the version of the Qt library loaded at run time, which may differ from the
    // one compiled against.
    return QStringLiteral("%1 %2 (Qt %3)\n")
        .arg(kProgram, QStringLiteral(VANTREL_VERSION), QString::fromLatin1(qVersion()));
}
