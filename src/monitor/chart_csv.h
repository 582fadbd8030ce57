#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

// The points one series of the monitor chart holds, under the series' title.
struct ChartSeriesData {
    QString name;
    QList<QPointF> points;
};

// The chart's points as CSV for a spreadsheet or a plotting tool: the header line
// "series,x,y", then one line per point, series after series in the order given and each
// series' points in order. Numbers are written with "." whatever the user's locale, in the
// fewest digits that read back as the same double ("47.44", not "47.439999999999998").
// Lines end in LF.
QByteArray chartCsv(const QList<ChartSeriesData>& series);
