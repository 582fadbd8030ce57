// The configurator's wire trace: the real program, offscreen, with --trace FILE or
// VANTREL_TRACE=FILE, opening a pseudo-terminal at start; and a trace that cannot be written,
// told once on standard error while the program goes on.

#include "app/command_line.h"
#include "file_bytes.h"
#include "pty_peer.h"
#include "window_texts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Checks the option parser in-process, then runs the configurator as a child process against a
// PtyPeer and compares what it leaves behind with exact text. A test sets the peer's responder
// first, because runUntilAsked starts the program, waits, kills it and hands back its standard
// error. After that the test reads the trace through events, or the peer's recorded requests. The
// temporary directory is shared by the whole class and holds the settings and the traces, so each
// run needs a trace name of its own.
class TraceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The program with the port given, until the board has been asked for its version.
    QString runUntilAsked(PtyPeer& peer, const QStringList& more, const QString& environmentTrace,
                          const QString& traceToWaitFor) {
        QProcess program;
        // The child inherits the caller's environment except for what would change the outcome: no
        // display is needed, settings go to the temporary directory, and a VANTREL_TRACE set in
        // the developer's shell is dropped.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.remove(QStringLiteral("VANTREL_TRACE"));
        if (!environmentTrace.isEmpty())
            env.insert(QStringLiteral("VANTREL_TRACE"), environmentTrace);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(CONFIGURATOR_PATH),
                      QStringList{"--cfg", dir.filePath(QStringLiteral("cfg.ini")), "--port",
                                  peer.slavePath()} +
                          more);
        // The text returned here reaches the caller as if it were standard error;
        // aTraceThatCannotBeWritten then fails at its request check, since the peer was asked
        // nothing.
        if (!program.waitForStarted())
            return QStringLiteral("did not start");
        // The read of the version ends at once: the reply fills it.
        // What follows is checked by the caller; a wait that runs out leaves it to fail there.
        const bool asked = peer.waitForRequests(1, 20000);
        // The kill below gives the program no chance to finish writing, so the reply's line must
        // be in the file first. Without a trace to watch, a fixed 200 ms leaves time for messages.
        if (asked && !traceToWaitFor.isEmpty())
            (void)QTest::qWaitFor([&] { return fileBytes(traceToWaitFor).contains(" in "); },
                                  10000);
        else
            QTest::qWait(200);
        program.kill();
        program.waitForFinished();
        return QString::fromLocal8Bit(program.readAllStandardError());
    }

    // Lines of the trace without their first ten characters, which therefore go unchecked; lines
    // starting with '#' stay whole. Empty lines go first, so the final newline adds no entry.
    static QStringList events(const QString& path) {
        QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        for (QString& line : lines) {
            if (!line.startsWith(QLatin1Char('#')))
                line = line.mid(10);
        }
        return lines;
    }

private slots:
    // If this fails, Qt Test runs none of the other tests, which all but one need the directory.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void optionAndEnvironment() {
        const auto parse = [](const QStringList& arguments, const QString& environment) {
            return parseConfiguratorOptions(QStringList{"vantrel-configurator"} + arguments,
                                            environment);
        };
        QCOMPARE(parse({"--trace", "a.trace"}, QString()).trace, QStringLiteral("a.trace"));
        QCOMPARE(parse({}, QStringLiteral("b.trace")).trace, QStringLiteral("b.trace"));
        // With both given, the option wins over the environment.
        QCOMPARE(parse({"--trace=a.trace"}, QStringLiteral("b.trace")).trace,
                 QStringLiteral("a.trace"));
        const ConfiguratorOptions empty = parse({"--trace", ""}, QString());
        QCOMPARE(empty.action, ConfiguratorOptions::Action::Refuse);
        QCOMPARE(empty.refusal, QStringLiteral("Empty file name after '--trace'."));
        QVERIFY(configuratorHelp(QString()).contains(QStringLiteral("--trace FILE")));
    }

    // The version query the open at start runs: the window's read of 256, filled at once.
    void theVersionQueryAtStart_data() {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("--trace") << false;
        QTest::newRow("VANTREL_TRACE") << true;
    }
    void theVersionQueryAtStart() {
        QFETCH(bool, fromEnvironment);
        PtyPeer peer;
        const QByteArray reply = fullVersionReply("Vantrel SIM v1.0|");
        peer.setResponder([&](const QByteArray&) { return reply; });
        // The rows write start-0.trace and start-1.trace. With one shared name, the second row's
        // wait would be met at once by the first row's " in " line.
        const QString trace = dir.filePath(QStringLiteral("start-%1.trace").arg(fromEnvironment));
        const QString err =
            runUntilAsked(peer, fromEnvironment ? QStringList() : QStringList{"--trace", trace},
                          fromEnvironment ? trace : QString(), trace);
        QVERIFY2(!err.contains(QStringLiteral("wire trace")), qPrintable(err));
        const QStringList got = events(trace);
        QVERIFY2(got.value(0).startsWith(QStringLiteral("# vantrel-configurator ")),
                 qPrintable(got.value(0)));
        // Entry 0 is the header, so entries 1 to 3 are the open, the request and the reply;
        // anything traced later is ignored.
        QCOMPARE(got.mid(1, 3),
                 (QStringList{QStringLiteral("open  %1 9600 8N1 flow none").arg(peer.slavePath()),
                              "out   2: 54 43  \"TC\"",
                              QStringLiteral("in    256 of 256, count reached: %1  \"%2\"")
                                  .arg(QString::fromLatin1(reply.toHex(' ').toUpper()),
                                       QString::fromLatin1(reply))}));
    }

    void aTraceThatCannotBeWritten() {
        PtyPeer peer;
        peer.setResponder([](const QByteArray&) { return fullVersionReply("Vantrel SIM v1.0|"); });
        // Nothing creates the directory "none", so opening the file fails with the system error
        // quoted below.
        const QString path = dir.filePath(QStringLiteral("none/window.trace"));
        const QString err = runUntilAsked(peer, {"--trace", path}, QString(), QString());
        // The query still arriving shows that the program went on; value(0) gives an empty array,
        // not a crash, if none came.
        QCOMPARE(peer.requests().value(0), QByteArray("TC"));
        const QString told = QStringLiteral("vantrel-configurator: cannot write the wire trace to "
                                            "%1 (No such file or directory); going on without it\n")
                                 .arg(path);
        QVERIFY2(err.contains(told), qPrintable(err));
        QCOMPARE(err.count(QStringLiteral("wire trace")), 1);
    }
};

QTEST_MAIN(TraceTest)
#include "trace_test.moc"
