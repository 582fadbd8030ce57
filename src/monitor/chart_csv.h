#pragma once

#include "monitor/stairs_trace.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimeZone>

// The points one series of the monitor chart holds, under the series' title, and when each
// was taken (as many times as points).
struct ChartSeriesData {
    QString name;
    QList<QPointF> points;
    QList<PointTime> times;
};

// The header line of chartCsv: x counts points, it is no time.
inline constexpr char kChartCsvHeader[] = "series,x (points since clear),y,ms since clear,time";

// The chart's points as CSV for a spreadsheet or a plotting tool: the header line, then one
// line per point, series after series in the order given and each series' points in order:
// the series, x (the number of points the series took before this one since it was last
// cleared), y, the milliseconds since that clear, and the wall-clock time in ISO 8601 with
// milliseconds and the zone's offset, as the exchange log's file writes it, so that a point
// can be lined up with the log. Numbers are written with "." whatever the user's locale, in
// the fewest digits that read back as the same double ("47.44", not "47.439999999999998").
// Lines end in LF.
QByteArray chartCsv(const QList<ChartSeriesData>& series,
                    const QTimeZone& zone = QTimeZone::systemTimeZone());
