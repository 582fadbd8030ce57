#pragma once

#include "monitor/stairs_trace.h"

#include <QLineSeries>
#include <limits>

// A chart series drawn as stairs. Qt Charts has no step mode, so each new point is drawn
// after a point at its x with the previous y.
//
// On the monitor the x axis is fixed, while the series keeps a whole page of points whose
// x runs far past the axis when the periodic clear does not come. Only the points up to the
// right end of the axis are handed to the chart: redrawing a line costs in proportion to
// its points, and the ones beyond the axis are never seen.
class StairsLineSeries : public QLineSeries {
    Q_OBJECT
public:
    using QLineSeries::QLineSeries;

    void addPoint(double y);
    void clearPoints();
    const StairsTrace& trace() const { return m_trace; }

    // The largest x the chart shows; points beyond it are kept but not drawn.
    void setDrawnXLimit(double lastX);

private:
    void redraw();

    StairsTrace m_trace;
    double m_drawnXLimit = std::numeric_limits<double>::infinity();
};
