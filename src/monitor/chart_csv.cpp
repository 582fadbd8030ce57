/*
 * Builds the whole CSV in memory, series by series, pairing each point with its time by index.
 */
#include "monitor/chart_csv.h"

#include <QDateTime>
#include <QLocale>

namespace {
QByteArray number(double value) {
    // QByteArray::number formats in the C locale, so no decimal comma can be taken for a field
    // separator.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QByteArray chartCsv(const QList<ChartSeriesData>& series, const QTimeZone& zone) {
    QByteArray csv = QByteArray(kChartCsvHeader) + '\n';
    for (const ChartSeriesData& one : series) {
        const QByteArray name = one.name.toUtf8();
        for (qsizetype i = 0; i < one.points.size(); ++i) {
            const QPointF& point = one.points[i];
            // value() gives a default PointTime if times is shorter than points, where plain
            // indexing would run past the end.
            const PointTime taken = one.times.value(i);
            csv += name + ',' + number(point.x()) + ',' + number(point.y()) + ',' +
                   QByteArray::number(taken.sinceClearMs) + ',' +
                   QDateTime::fromMSecsSinceEpoch(taken.wallMs, zone)
                       .toString(Qt::ISODateWithMs)
                       .toLatin1() +
                   '\n';
        }
    }
    return csv;
}
