#pragma once

#include <QList>
#include <QPointF>
#include <deque>
#include <limits>

// The points of one chart series. A point's x is the number of points the series has taken
// since it was last cleared, so x counts points, not seconds. Only the most recent points
// are kept (one chart page), while x keeps counting.
class StairsTrace {
public:
    static constexpr int kPagePoints = 1000;

    explicit StairsTrace(int maxPoints = kPagePoints) : m_maxPoints(maxPoints) {}

    // Adds y at the next x; returns true when the oldest point was dropped to make room.
    bool add(double y);
    void clear();

    qsizetype nextX() const { return m_added; }
    const std::deque<QPointF>& points() const { return m_points; }

    // The line drawn as stairs: from each point a horizontal step to the next x, then up or
    // down to the next point. It runs through the points up to lastX and on to the first
    // point past it, so that the step leaving the right end of a chart still shows.
    QList<QPointF> stairs(double lastX = std::numeric_limits<double>::infinity()) const;

private:
    int m_maxPoints;
    qsizetype m_added = 0;
    std::deque<QPointF> m_points;
};
