// The live monitor: the two telemetry reads of each tick, the chart point from the
// read-outs and the chart reset.

#include "app/tform1.h"
#include "base/number_conversions.h"
#include "monitor/exchange_log_widget.h"
#include "monitor/stairs_line_series_widget.h"
#include "monitor/telemetry.h"
#include "monitor/telemetry_stream.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void TForm1::wireMonitor() {
    bind(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    bind(Button7, &QPushButton::clicked, &TForm1::Button7Click);
}

void TForm1::Button8Click() {
    const QByteArray read = readTelemetry(*ComPort1);
    appendLog(read);
    if (reportsLinkOk(read))
        Label26->setText(QStringLiteral("OK!"));
}

void TForm1::Button9Click() {
    const QByteArray read = readTelemetry(*ComPort1);
    appendLog(read);
    if (!holdsHFrame(read))
        return;
    const HFrame frame = decodeHFrame(read);
    Label26->setText(formatLabelNumber(frame.frequencyHz()));
    Label27->setText(formatLabelNumber(frame.currentA()));
    // The chart takes the frequency as the label shows it, rounded to 15 digits.
    Series2->addPoint(strToFloat(Label26->text()));
    // The current is charted at ten times its value in amperes.
    Series1->addPoint(0.01 * frame.currentMilliA);
    recordValues(QStringLiteral("telemetry"),
                 {frame.frequencyHz(), std::nullopt, frame.currentA()});
}

void TForm1::Button3Click() {
    const double hz = strToFloat(Label18->text());
    const double rpm = strToFloat(Label15->text()) * 0.01;
    double cur = strToFloat(Label23->text());
    if (CheckBox13->isChecked())
        cur = cur * 10;
    // A drive that stands still gives no points, and keeps the periodic clear from coming.
    if (hz == 0 && rpm == 0 && cur == 0) {
        MonitorTickCount = 0;
        return;
    }
    Series2->addPoint(hz);
    Series1->addPoint(cur);
}

void TForm1::Button7Click() {
    Series1->clearPoints();
    Series2->clearPoints();
    Series3->clearPoints();
    MonitorTickCount = 0;
}
