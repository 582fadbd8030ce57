// The long board operations (the Flash read, the Flash write, the version query after an
// open) show each reply as it arrives: between their steps the log and the edits that
// changed are painted, while no input or timer event runs.

#include "app/tform1.h"
#include "command_edits.h"
#include "dialog_recorder.h"
#include "monitor/exchange_log_view.h"
#include "scripted_port.h"
#include "window_timers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// What each widget looked like the last time it was painted.
class PaintWatch : public QObject {
public:
    QHash<const QObject*, QString> lastPaintedText; // edits: the text at the paint
    QHash<const QObject*, int> lastPaintedLines;    // the log: its line count at the paint
    QHash<const QObject*, int> paints;

    void watch(QWidget* widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            if (const auto* edit = qobject_cast<const QLineEdit*>(watched))
                lastPaintedText[watched] = edit->text();
            if (const auto* log = qobject_cast<const ExchangeLogView*>(watched->parent()))
                lastPaintedLines[watched] = int(log->lines().size());
        }
        return false;
    }
};

// A port that, at every read, hands the test a look at the window in the middle of the
// operation.
class WatchedPort : public ScriptedPort {
public:
    std::function<void(int readIndex)> atRead;

protected:
    Received receive(const ReadPlan& plan) override {
        if (atRead)
            atRead(int(readSizes.size()));
        return ScriptedPort::receive(plan);
    }
};

} // namespace

class ProgressPaintTest : public QObject {
    Q_OBJECT

private:
    DialogRecorder dialogs;
    WatchedPort* port = nullptr;
    std::unique_ptr<TForm1> form;
    PaintWatch paints;
    bool tickRan = false;

    // A timer that falls due during the operation: it must wait for the operation's end.
    void armTimer() {
        tickRan = false;
        QTimer::singleShot(0, this, [this] { tickRan = true; });
    }

private slots:
    void init() {
        port = new WatchedPort;
        form = std::make_unique<TForm1>(port);
        stopTimers(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        paints.watch(form->Memo1->viewport());
        for (QLineEdit* edit : commandEdits(*form))
            paints.watch(edit);
        paints.watch(form.get());
        port->open();
    }

    void cleanup() { form.reset(); }

    void flashReadShowsEachCommandAsItArrives() {
        port->board = [](const QByteArray& request) {
            return request + QByteArray(">  01.03.00.0") + request.right(1) + ".7C 07";
        };
        QStringList failures;
        port->atRead = [&](int index) {
            if (tickRan)
                failures << QStringLiteral("a timer ran before read %1").arg(index + 1);
            if (index == 0)
                return;
            // The reply of the step before is on the screen: its log line and its edit.
            QLineEdit* previous = commandEdits(*form).at(index - 1);
            if (paints.lastPaintedLines.value(form->Memo1->viewport()) != index)
                failures << QStringLiteral("log not painted with line %1").arg(index);
            if (paints.lastPaintedText.value(previous) != previous->text())
                failures << QStringLiteral("edit of row %1 not painted").arg(index);
        };
        armTimer();
        form->Button10Click();
        QCOMPARE(port->readSizes.size(), 9);
        QCOMPARE(form->Edit26->text(), QStringLiteral("01.03.00.09.|"));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([&] { return tickRan; }, 1000));
    }

    void flashWriteShowsEachAcknowledgement() {
        setCommandTexts(*form, QStringList(9, QStringLiteral("01.02.|")));
        port->board = [](const QByteArray&) { return QByteArray("OK"); };
        QStringList failures;
        port->atRead = [&](int index) {
            if (tickRan)
                failures << QStringLiteral("a timer ran before read %1").arg(index + 1);
            if (index > 0 && paints.lastPaintedLines.value(form->Memo1->viewport()) != index)
                failures << QStringLiteral("log not painted with line %1").arg(index);
        };
        armTimer();
        form->Button33Click();
        QCOMPARE(port->readSizes.size(), 10);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    void versionQueryDrawsTheWindowBeforeItsWait() {
        port->close();
        port->board = [](const QByteArray&) { return QByteArray("V 2.0|"); };
        int paintsAtRead = -1;
        int paintsBefore = 0;
        port->atRead = [&](int) {
            if (!tickRan)
                paintsAtRead = paints.paints.value(form.get());
        };
        // The settings dialog has just closed over the window when the open goes on.
        dialogs.choosePortSettings = [&](PortSettings&) {
            paintsBefore = paints.paints.value(form.get());
        };
        armTimer();
        form->Button2Click();
        QVERIFY2(
            paintsAtRead > paintsBefore,
            qPrintable(QStringLiteral("%1 paints, %2 before").arg(paintsAtRead).arg(paintsBefore)));
        QCOMPARE(form->StaticText14->text(), QStringLiteral("V 2.0"));
    }
};

QTEST_MAIN(ProgressPaintTest)
#include "progress_paint_test.moc"
