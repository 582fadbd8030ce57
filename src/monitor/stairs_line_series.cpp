#include "monitor/stairs_line_series.h"

void StairsLineSeries::addPoint(double y) {
    const bool first = m_trace.points().empty();
    const double previousY = first ? 0.0 : m_trace.points().back().y();
    const bool dropped = m_trace.add(y);
    const double x = m_trace.points().back().x();
    if (!first)
        append(x, previousY);
    append(x, y);
    // The oldest point and the step that led away from it leave the drawing together.
    if (dropped)
        removePoints(0, 2);
}

void StairsLineSeries::clearPoints() {
    m_trace.clear();
    clear();
}
