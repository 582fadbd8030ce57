#include "monitor/chart_csv.h"

#include <QLocale>

namespace {
QByteArray number(double value) {
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QByteArray chartCsv(const QList<ChartSeriesData>& series) {
    QByteArray csv = "series,x,y\n";
    for (const ChartSeriesData& one : series) {
        const QByteArray name = one.name.toUtf8();
        for (const QPointF& point : one.points)
            csv += name + ',' + number(point.x()) + ',' + number(point.y()) + '\n';
    }
    return csv;
}
