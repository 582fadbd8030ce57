#pragma once

#include "app/tform1.h"
#include "base/number_conversions.h"
#include "dialog_recorder.h"
#include "error_of.h"
#include "monitor/stairs_line_series_widget.h"
#include "scripted_port.h"
#include "window_timers.h"

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <cmath>
#include <functional>

// The window on a scripted board, its timers stopped so that a test runs each tick itself.
struct MonitorWindow {
    DialogRecorder dialogs;
    ScriptedPort* port = new ScriptedPort;
    TForm1 form{port};

    MonitorWindow() {
        stopTimers(form);
        setDecimalSeparator(QLatin1Char('.'));
    }

    void connect() {
        port->open();
        port->events.clear();
    }

    void setReadOuts(const QString& hz, const QString& rpm, const QString& amps) {
        form.Label18->setText(hz);
        form.Label15->setText(rpm);
        form.Label23->setText(amps);
    }
};

inline QList<QPointF> pointsOf(const StairsLineSeries* series) {
    const auto& points = series->trace().points();
    return QList<QPointF>(points.begin(), points.end());
}

// Chart values come out of decimal arithmetic (0.01 x 1489), so they are compared to the
// decimal the drive means within a hair.
inline bool samePoints(const QList<QPointF>& actual, const QList<QPointF>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (actual[i].x() != expected[i].x() || std::abs(actual[i].y() - expected[i].y()) > 1e-9)
            return false;
    }
    return true;
}
