#include "app/application.h"
#include "app/command_line.h"
#include "app/error_display.h"
#include "app/port_at_start.h"
#include "app/tform1.h"
#include "config/config_location.h"
#include "link/port_by_name.h"
#include "link/wire_trace.h"

#include <QTimer>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ConfiguratorOptions options =
        parseConfiguratorOptions(arguments, qEnvironmentVariable("VANTREL_TRACE"));
    switch (options.action) {
    case ConfiguratorOptions::Action::ShowHelp:
        print(stdout, configuratorHelp(chooseConfigPlace(configPlaceFacts(options.cfgFile)).path));
        return 0;
    case ConfiguratorOptions::Action::ShowVersion:
        print(stdout, configuratorVersion());
        return 0;
    case ConfiguratorOptions::Action::Refuse:
        print(stderr, QStringLiteral("vantrel-configurator: %1\nTry 'vantrel-configurator "
                                     "--help' for the options.\n")
                          .arg(options.refusal));
        return kUsageExitCode;
    case ConfiguratorOptions::Action::Run:
        break;
    }

    QString why;
    if (!displayAvailable(&why)) {
        std::fprintf(stderr, "vantrel-configurator: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    Application app(argc, argv);

    const ConfigPlace place = chooseConfigPlace(configPlaceFacts(options.cfgFile));
    if (const QString trouble = prepareConfigPlace(place); !trouble.isEmpty())
        print(stderr, QStringLiteral("vantrel-configurator: %1\n").arg(trouble));
    setConfigFilePath(place.path);

    // The wire trace for support; one that cannot be written is told of once, and the
    // program goes on without it.
    std::unique_ptr<WireTrace> trace;
    if (!options.trace.isEmpty())
        trace = std::make_unique<WireTrace>(
            options.trace, configuratorVersion().trimmed(), [](const QString& trouble) {
                print(stderr, QStringLiteral("vantrel-configurator: %1\n").arg(trouble));
            });

    // An error that escapes the start or the message loop is shown like any other; the
    // program then ends normally.
    runHandler([&options, &trace] {
        auto* port = new PortByName;
        port->setTrace(trace.get());
        TForm1 form(port);
        form.show();
        // Opened from the message loop, as a click on the open button would be.
        if (!options.port.isEmpty())
            QTimer::singleShot(0, &form, [&] { openPortAtStart(form, options.port); });
        QApplication::exec();
    });
    return 0;
}
