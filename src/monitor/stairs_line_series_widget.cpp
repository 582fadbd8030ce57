#include "monitor/stairs_line_series_widget.h"

void StairsLineSeries::addPoint(double y) {
    m_trace.add(y);
    redraw();
}

void StairsLineSeries::clearPoints() {
    m_trace.clear();
    clear();
}

void StairsLineSeries::setDrawnXLimit(double lastX) {
    m_drawnXLimit = lastX;
    redraw();
}

void StairsLineSeries::redraw() {
    // One replace is one redraw of the line; a point added out of sight changes nothing.
    const QList<QPointF> line = m_trace.stairs(m_drawnXLimit);
    if (line != points())
        replace(line);
}
