// Where errors end up: the error display's text, its refusal to stack the same error, the
// handler guard, the application's last-resort catch, and the start without a display.

#include "app/application.h"
#include "app/error_display.h"
#include "base/app_error.h"
#include "dialog_recorder.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>

namespace {
// An object whose every event handler fails, as a handler that raises would.
class FailingReceiver : public QObject {
public:
    bool event(QEvent*) override {
        throw AppError(QStringLiteral("Unable to open com port (win error code: 2)"));
    }
};
} // namespace

class ErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "'abc' is not a valid integer value"
                               << "'abc' is not a valid integer value.";
        QTest::newRow("ends in a full stop") << "Done."
                                             << "Done.";
        QTest::newRow("closing bracket sorts before")
            << "Unable to open com port (win error code: 2)"
            << "Unable to open com port (win error code: 2)";
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("blank sorts before") << "a "
                                            << "a ";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("Cyrillic") << QStringLiteral("нет связи") << QStringLiteral("нет связи.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorDisplayText(message), shown);
    }

    void handlerErrorsReachTheDisplay() {
        DialogRecorder dialogs;
        bool after = false;
        runHandler([&] {
            throw AppError(QStringLiteral("'x' is not a valid floating point value"));
            after = true;
        });
        runHandler([] { throw std::runtime_error("standard failure"); });
        runHandler([] { throw 42; });
        QVERIFY(!after);
        QCOMPARE(dialogs.errors, (QStringList{"'x' is not a valid floating point value.",
                                              "standard failure.", ""}));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A timer that fails on every tick: while its box is open, the same error raised again
    // does not open a second box; another error does, and once closed the first shows again.
    void sameErrorDoesNotStack() {
        DialogRecorder dialogs;
        int nested = 0;
        dialogs.whileOpen = [&] {
            if (nested++ < 3) {
                runHandler([] { throw AppError(QStringLiteral("tick failed")); });
                if (nested == 1)
                    runHandler([] { throw AppError(QStringLiteral("other failure")); });
            }
        };
        runHandler([] { throw AppError(QStringLiteral("tick failed")); });
        QCOMPARE(dialogs.errors, (QStringList{"tick failed.", "other failure."}));
        dialogs.whileOpen = nullptr;
        runHandler([] { throw AppError(QStringLiteral("tick failed")); });
        QCOMPARE(dialogs.errors.size(), 3);
    }

    // An error that escapes an event outside every handler guard is still shown, and the
    // program goes on.
    void applicationCatchesWhatEscapesAnEvent() {
        DialogRecorder dialogs;
        FailingReceiver receiver;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(dialogs.errors, QStringList{"Unable to open com port (win error code: 2)"});
    }

    void startWithoutDisplaySaysSoInOneLine_data() {
        QTest::addColumn<QString>("display");
        QTest::newRow("no DISPLAY") << QString();
        QTest::newRow("no X server") << QStringLiteral(":97");
    }
    void startWithoutDisplaySaysSoInOneLine() {
        QFETCH(QString, display);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display.isEmpty())
            env.remove(QStringLiteral("DISPLAY"));
        else
            env.insert(QStringLiteral("DISPLAY"), display);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(CONFIGURATOR_PATH), {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.contains(QLatin1String("no display available")), qPrintable(err));
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv);
    ErrorDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "error_display_test.moc"
