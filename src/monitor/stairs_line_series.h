#pragma once

#include "monitor/stairs_trace.h"

#include <QLineSeries>

// A chart series drawn as stairs. Qt Charts has no step mode, so each new point is drawn
// after a point at its x with the previous y.
class StairsLineSeries : public QLineSeries {
    Q_OBJECT
public:
    using QLineSeries::QLineSeries;

    void addPoint(double y);
    void clearPoints();
    const StairsTrace& trace() const { return m_trace; }

private:
    StairsTrace m_trace;
};
