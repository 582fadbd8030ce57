/*
 * Keeps the recent points of a chart series and their times in two deques that grow, shrink and
 * empty together, and builds the stairs line from them afresh at each request.
 */
#include "monitor/stairs_trace.h"

#include <QDateTime>

StairsTrace::StairsTrace(int maxPoints) : m_maxPoints(maxPoints) {
    m_sinceClear.start();
}

bool StairsTrace::add(double y) {
    return add(y, {m_sinceClear.elapsed(), QDateTime::currentMSecsSinceEpoch()});
}

bool StairsTrace::add(double y, PointTime taken) {
    m_points.emplace_back(double(m_added), y);
    m_times.push_back(taken);
    ++m_added;
    if (qsizetype(m_points.size()) <= m_maxPoints)
        return false;
    // With 1000 points kept, adding x 1000 drops x 0; the other points keep their x.
    m_points.pop_front();
    m_times.pop_front();
    return true;
}

void StairsTrace::clear() {
    m_points.clear();
    m_times.clear();
    m_added = 0;
    m_sinceClear.start();
}

QList<QPointF> StairsTrace::stairs(double lastX) const {
    QList<QPointF> line;
    for (const QPointF& p : m_points) {
        if (!line.isEmpty())
            line.append(QPointF(p.x(), line.back().y()));
        line.append(p);
        // Tested after the append, so a limit of 60 still lets 61 in.
        if (p.x() > lastX)
            break;
    }
    return line;
}
