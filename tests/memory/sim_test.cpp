// A round trip of the stored commands against the simulated board over a pseudo-terminal:
// read the Flash into the edits, change one command, write the set, read it back.

#include "app/tform1.h"
#include "command_edits.h"
#include "dialog_recorder.h"
#include "link/exchange_port.h"
#include "port_name.h"
#include "simulated_board_process.h"
#include "window_timers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class MemorySimTest : public QObject {
    Q_OBJECT

private slots:
    void readChangeWriteReadBack() {
        SimulatedBoardProcess board({"--no-link", "--no-pacing", "--telemetry-ms", "0"});
        QVERIFY(!board.portName().isEmpty());
        DialogRecorder dialogs;
        TForm1 form;
        stopTimers(form);
        setPortName(*form.ComPort1, board.portName());
        form.ComPort1->open();

        form.Button10Click();
        QStringList stored = commandTexts(form);
        QCOMPARE(stored[0], QStringLiteral("01.03.00.00.00.01.|"));
        QCOMPARE(stored[4], QStringLiteral("01.06.00.02.13.88.|")); // set frequency, 50 Hz
        QCOMPARE(stored[7], QStringLiteral("01.33.0A|"));
        QCOMPARE(form.Label20->text(), stored[0]);

        // A new set frequency (25 Hz) and a new maximum current, written as one set.
        stored[4] = QStringLiteral("01.06.00.02.09.C4.|");
        stored[7] = QStringLiteral("01.33.14|");
        form.Edit17->setText(stored[4]);
        form.Edit19->setText(stored[7]);
        form.Button33Click();

        setCommandTexts(form, QStringList(9, QStringLiteral("-")));
        form.Button10Click();
        QCOMPARE(commandTexts(form), stored);
        QVERIFY(dialogs.errors.isEmpty());
    }
};

QTEST_MAIN(MemorySimTest)
#include "sim_test.moc"
