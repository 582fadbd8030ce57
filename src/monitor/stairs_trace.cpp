#include "monitor/stairs_trace.h"

bool StairsTrace::add(double y) {
    m_points.emplace_back(double(m_added), y);
    ++m_added;
    if (qsizetype(m_points.size()) <= m_maxPoints)
        return false;
    m_points.pop_front();
    return true;
}

void StairsTrace::clear() {
    m_points.clear();
    m_added = 0;
}

QList<QPointF> StairsTrace::stairs(double lastX) const {
    QList<QPointF> line;
    for (const QPointF& p : m_points) {
        if (!line.isEmpty())
            line.append(QPointF(p.x(), line.back().y()));
        line.append(p);
        if (p.x() > lastX)
            break;
    }
    return line;
}
