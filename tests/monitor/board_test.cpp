// The monitor against the simulated board streaming H frames over a pseudo-terminal: the
// hidden read-outs and the chart follow the frames as the drive runs up.

#include "app/tform1.h"
#include "base/number_conversions.h"
#include "dialog_recorder.h"
#include "link/exchange_port.h"
#include "monitor/stairs_line_series.h"
#include "port_name.h"
#include "simulated_board_process.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class MonitorBoardTest : public QObject {
    Q_OBJECT

private slots:
    void chartAndReadOutsFollowTheFrames() {
        // Frames every 20 ms, sent whole, so that every 4-character read holds one frame.
        SimulatedBoardProcess board({"--no-link", "--no-pacing", "--telemetry-ms", "20"});
        QVERIFY(!board.portName().isEmpty());
        DialogRecorder dialogs;
        setDecimalSeparator(QLatin1Char('.'));
        TForm1 form;
        for (QTimer* rowTimer : {form.Timer2, form.Timer3, form.Timer4})
            rowTimer->stop();
        setPortName(*form.ComPort1, board.portName());
        form.ComPort1->open();

        // Run the drive forward: the board's forward command is stored command 2.
        form.Edit4->setText(QStringLiteral("01.06.00.01.00.01.|"));
        form.BitBtn8Click();
        QCOMPARE(form.Edit9->text(), QStringLiteral("0001")); // running

        // The periodic tick decodes the frames its second read catches.
        QList<double> frequencies;
        QVERIFY(QTest::qWaitFor(
            [&] {
                bool isNumber = false;
                const double hz = form.Label26->text().toDouble(&isNumber);
                if (isNumber && (frequencies.isEmpty() || frequencies.back() != hz))
                    frequencies << hz;
                return !frequencies.isEmpty() && frequencies.back() > 10.0;
            },
            15000));
        QVERIFY(dialogs.errors.isEmpty());

        // A drive that runs up from standstill: every frequency shown is one the drive passes
        // through, and it rises.
        for (double hz : frequencies)
            QVERIFY2(hz >= 0 && hz <= 50.0, qPrintable(QString::number(hz)));
        QVERIFY(frequencies.back() > frequencies.front());

        // The chart has what the labels show: with the read-outs at 0, every point is a
        // frame's; the current's point is ten times the label (0.01 of the current's steps).
        form.Timer1->stop();
        const auto& hz = form.Series2->trace().points();
        const auto& amps = form.Series1->trace().points();
        QVERIFY(hz.size() >= 2);
        QCOMPARE(hz.size(), amps.size());
        QCOMPARE(hz.back().y(), strToFloat(form.Label26->text()));
        QVERIFY(qAbs(amps.back().y() - 10 * strToFloat(form.Label27->text())) < 1e-9);
        QVERIFY(strToFloat(form.Label27->text()) > 0); // a running drive draws current
        QCOMPARE(form.Series2->trace().nextX(), qsizetype(hz.size()));
    }
};

QTEST_MAIN(MonitorBoardTest)
#include "board_test.moc"
