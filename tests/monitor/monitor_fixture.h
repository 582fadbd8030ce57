#pragma once

#include "app/tform1.h"
#include "base/app_error.h"
#include "base/number_conversions.h"
#include "dialog_recorder.h"
#include "monitor/stairs_line_series.h"
#include "scripted_port.h"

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
        for (QTimer* timer : {form.Timer1, form.Timer2, form.Timer3, form.Timer4})
            timer->stop();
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

// The message of the error a handler raises, or an empty text when it raises none.
inline QString errorOf(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const AppError& error) {
        return error.message();
    }
    return QString();
}
