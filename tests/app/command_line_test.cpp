// The configurator's command line: the options as read, --help and --version without a
// display, refused command lines, and --port opening a real pseudo-terminal at start.

#include "app/command_line.h"
#include "app/port_at_start.h"
#include "app/tform1.h"
#include "config/config_location.h"
#include "dialog_recorder.h"
#include "link/exchange_port.h"
#include "link/port_settings_dialog.h"
#include "pty_peer.h"
#include "window_texts.h"
#include "window_timers.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// addColumn and QFETCH move each cell of a data table through Qt's meta-type system, so the action
// enum has to be known there. The macro must stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(ConfiguratorOptions::Action)

namespace {

// What a finished run left behind. The exit code starts at -1 with both texts empty, and a run
// that hung or crashed is returned just so, which makes a comparison with exit code 0 fail.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program with no display at all, as over SSH.
Finished runWithoutDisplay(const QStringList& arguments, const QString& xdgConfigHome) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen inherited from the test's own
    // environment would let the program start a GUI without a display, and the refusal tests would
    // prove nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdgConfigHome);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CONFIGURATOR_PATH), arguments);
    Finished finished;
    // A timeout and a crash both give the untouched Finished. A program still running at this
    // point is killed by the destructor of QProcess.
    if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit)
        return finished;
    finished.exitCode = program.exitCode();
    finished.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    finished.err = QString::fromLocal8Bit(program.readAllStandardError());
    return finished;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no case sees the files or the port choice of the case before it.
class CommandLineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // This override reaches only forms made inside the test process. Programs started as child
        // processes get the same folder through XDG_CONFIG_HOME or --cfg instead.
        setConfigDirectoryForTests(dir->path());
    }
    void cleanup() {
        // The command-line port is static state of the dialog class and outlives the form that was
        // opened with it. Left set, it would carry over into the next test.
        PortSettingsDialog::setCommandLinePort(QString());
        setConfigDirectoryForTests(QString());
        // The folder is deleted last, once the configuration override no longer points into it.
        dir.reset();
    }

    void optionsAsRead_data() {
        // Each row below must stream its cells in this column order and with these types; a bare
        // string literal is stored as a QString. The names are the ones QFETCH looks up.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ConfiguratorOptions::Action>("action");
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("refusal");
        using A = ConfiguratorOptions::Action;
        QTest::newRow("none") << QStringList{} << A::Run << ""
                              << ""
                              << "";
        QTest::newRow("cfg and port")
            << QStringList{"--cfg", "/media/usb/site.ini", "--port", "/dev/ttyUSB0"} << A::Run
            << "/media/usb/site.ini"
            << "/dev/ttyUSB0"
            << "";
        QTest::newRow("equals form") << QStringList{"--port=/dev/pts/3"} << A::Run << ""
                                     << "/dev/pts/3"
                                     << "";
        QTest::newRow("help") << QStringList{"--help"} << A::ShowHelp << ""
                              << ""
                              << "";
        QTest::newRow("-h") << QStringList{"-h"} << A::ShowHelp << ""
                            << ""
                            << "";
        QTest::newRow("version") << QStringList{"--version"} << A::ShowVersion << ""
                                 << ""
                                 << "";
        QTest::newRow("-v") << QStringList{"-v"} << A::ShowVersion << ""
                            << ""
                            << "";
        // Help is given second here and still decides the action, so the order on the command line
        // does not matter for this pair.
        QTest::newRow("help wins over version")
            << QStringList{"--version", "--help"} << A::ShowHelp << ""
            << ""
            << "";
        // The stray 9600 would be an unexpected argument as well, but the unknown option is what
        // gets reported, and it is named without its dashes.
        QTest::newRow("unknown") << QStringList{"--baud", "9600"} << A::Refuse << ""
                                 << ""
                                 << "Unknown option 'baud'.";
        // A single dash before a word is read as the long option, not as the short options c, f
        // and g run together.
        QTest::newRow("single dash word") << QStringList{"-cfg", "a.ini"} << A::Run << "a.ini"
                                          << ""
                                          << "";
        QTest::newRow("missing value") << QStringList{"--cfg"} << A::Refuse << ""
                                       << ""
                                       << "Missing value after '--cfg'.";
        QTest::newRow("empty cfg") << QStringList{"--cfg="} << A::Refuse << ""
                                   << ""
                                   << "Empty file name after '--cfg'.";
        // An empty string passed as its own argument counts as a value that was given, so the
        // refusal speaks of an empty name and not of a missing value.
        QTest::newRow("empty port") << QStringList{"--port", ""} << A::Refuse << ""
                                    << ""
                                    << "Empty port name after '--port'.";
        QTest::newRow("argument") << QStringList{"/dev/ttyUSB0"} << A::Refuse << ""
                                  << ""
                                  << "Unexpected argument '/dev/ttyUSB0'.";
    }
    void optionsAsRead() {
        QFETCH(QStringList, arguments);
        QFETCH(ConfiguratorOptions::Action, action);
        QFETCH(QString, cfg);
        QFETCH(QString, port);
        QFETCH(QString, refusal);
        const ConfiguratorOptions options =
            parseConfiguratorOptions(QStringList{"vantrel-configurator"} + arguments);
        QCOMPARE(options.action, action);
        QCOMPARE(options.refusal, refusal);
        // For a refused line the cfg and port cells are only fillers, and what the options hold
        // then is not checked.
        if (action != ConfiguratorOptions::Action::Refuse) {
            QCOMPARE(options.cfgFile, cfg);
            QCOMPARE(options.port, port);
        }
    }

    void versionWithoutDisplay() {
        const Finished run = runWithoutDisplay({"--version"}, dir->path());
        QCOMPARE(run.exitCode, 0);
        // qVersion() reports the Qt library loaded at run time, so the program and this test have
        // to run with the same Qt for the texts to match.
        QCOMPARE(run.out, QStringLiteral("vantrel-configurator %1 (Qt %2)\n")
                              .arg(QStringLiteral(VANTREL_VERSION), QLatin1String(qVersion())));
        QCOMPARE(run.err, QString());
    }

    // The help names every option and where cfg.ini is found now: beside the program, in
    // a folder it may write, or the file named with --cfg.
    void helpWithoutDisplay() {
        const Finished run = runWithoutDisplay({"--help"}, dir->path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY2(run.out.startsWith(QStringLiteral("Usage: vantrel-configurator [options]\n")),
                 qPrintable(run.out));
        for (const char* option : {"--help", "--version", "--cfg FILE", "--port PATH"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        const QString beside = QFileInfo(QStringLiteral(CONFIGURATOR_PATH)).absolutePath() +
                               QStringLiteral("/cfg.ini");
        // The path has to be the very end of the output, so a line added after it in the help text
        // breaks this check.
        QVERIFY2(
            run.out.endsWith(
                QStringLiteral("With these options the configurations are in: %1\n").arg(beside)),
            qPrintable(run.out));

        const QString named = dir->filePath(QStringLiteral("site-7.ini"));
        const Finished withCfg = runWithoutDisplay({"--cfg", named, "--help"}, dir->path());
        QCOMPARE(withCfg.exitCode, 0);
        QVERIFY2(withCfg.out.endsWith(named + u'\n'), qPrintable(withCfg.out));
        // Asking for help with a file named only reports the path; the file must not come into
        // being.
        QVERIFY(!QFileInfo::exists(named));
    }

    void refusedCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unknown") << QStringList{"--bogus"}
                                 << "vantrel-configurator: Unknown option 'bogus'.";
        QTest::newRow("missing value")
            << QStringList{"--port"} << "vantrel-configurator: Missing value after '--port'.";
        QTest::newRow("argument") << QStringList{"cfg.ini"}
                                  << "vantrel-configurator: Unexpected argument 'cfg.ini'.";
    }
    // Refused before the display is looked for: the message is about the command line.
    void refusedCommandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Finished run = runWithoutDisplay(arguments, dir->path());
        QCOMPARE(run.exitCode, kUsageExitCode);
        QCOMPARE(run.out, QString());
        // Only the first line is fixed; whatever follows it on the error stream may change freely.
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), firstLine);
        // Qt's own complaint about a missing platform speaks of the display, so this word would
        // show that the program had tried to start its GUI before refusing.
        QVERIFY(!run.err.contains(QLatin1String("display")));
    }

    // --port opens the pseudo-terminal as the open button does after its dialog, without
    // the dialog; the next open shows the dialog with that port preselected.
    void portOpenedAtStart() {
        PtyPeer peer;
        peer.setResponder([](const QByteArray& request) {
            return request == "TC" ? fullVersionReply("Vantrel SIM v1.0|") : QByteArray();
        });
        // Declared before the form, so it is destroyed after it and is there for any dialog the
        // form raises during its whole life.
        DialogRecorder dialogs;
        TForm1 form;
        stopTimers(form);

        openPortAtStart(form, peer.slavePath());
        QVERIFY(form.ComPort1->connected());
        // The whole list is compared: a second query, or any other request at opening, fails here.
        QCOMPARE(peer.requests(), QByteArrayList{"TC"});
        // The reply's closing bar is a terminator and does not reach the caption.
        QCOMPARE(form.StaticText14->text(), QStringLiteral("Vantrel SIM v1.0"));
        QVERIFY(!form.Button2->isEnabled());
        QVERIFY(form.Button1->isEnabled());
        QVERIFY(dialogs.portDialogs.isEmpty());
        QVERIFY(dialogs.errors.isEmpty());

        // The port is closed first because Button2 is disabled while it is open, and click() does
        // nothing on a disabled button.
        form.Button1->click();
        dialogs.acceptPortDialog = false;
        form.Button2->click();
        QCOMPARE(dialogs.portDialogs.size(), 1);
        QCOMPARE(dialogs.portDialogs[0].portName, peer.slavePath());
        // The system does not list a pseudo-terminal; the dialog does, and preselects it.
        PortSettingsDialog dialog(dialogs.portDialogs[0]);
        // A combo box with nothing selected has index -1.
        QVERIFY(dialog.portBox()->currentIndex() >= 0);
        QCOMPARE(dialog.chosenSettings().portName, peer.slavePath());
    }

    void portThatFailsAtStartGoesToTheErrorDisplay() {
        DialogRecorder dialogs;
        TForm1 form;
        stopTimers(form);
        // Kept from before the attempt, to show below that a failed opening leaves the caption as
        // it was.
        const QString caption = form.StaticText14->text();

        // Nothing exists at this path in the fresh folder, hence error code 2, file not found, in
        // the message.
        openPortAtStart(form, dir->filePath(QStringLiteral("ttyUSB9")));
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].startsWith(
                     QStringLiteral("Unable to open com port (win error code: 2)\n")),
                 qPrintable(dialogs.errors[0]));
        QVERIFY(!form.ComPort1->connected());
        QVERIFY(form.Button2->isEnabled());
        QCOMPARE(form.StaticText14->text(), caption);
    }

    // The real program, offscreen: the port named on its command line gets the version
    // query at start.
    void programOpensThePortItIsGiven() {
        PtyPeer peer;
        // Every request gets the version reply here, whatever it asks, since only the first one is
        // looked at.
        peer.setResponder([](const QByteArray&) { return fullVersionReply("Vantrel SIM v1.0|"); });
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->path());
        program.setProcessEnvironment(env);
        program.start(
            QStringLiteral(CONFIGURATOR_PATH),
            {"--cfg", dir->filePath(QStringLiteral("cfg.ini")), "--port", peer.slavePath()});
        QVERIFY(program.waitForStarted());
        // The result is kept and checked only after the program has been killed and waited for: a
        // failing QVERIFY2 returns at once, and its message needs the complete error output.
        const bool asked = peer.waitForRequests(1, 15000);
        program.kill();
        program.waitForFinished();
        QVERIFY2(asked, program.readAllStandardError().constData());
        // The program's timers run, so more requests may follow and only the first is compared.
        // value(0) gives an empty array when the list is empty, where an index would be out of
        // range.
        QCOMPARE(peer.requests().value(0), QByteArray("TC"));
    }
};

// The forms and the dialog are widgets and need the QApplication this macro creates; the guiless
// variant would not do.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
