#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <deque>
#include <limits>

// When a chart point was taken: milliseconds since its series was last cleared (or made),
// on a clock that never jumps, and the wall-clock time in milliseconds since 1970-01-01 UTC,
// as the exchange log keeps it.
struct PointTime {
    qint64 sinceClearMs = 0;
    qint64 wallMs = 0;
    bool operator==(const PointTime&) const = default;
};

// The points of one chart series. A point's x is the number of points the series has taken
// since it was last cleared, so x counts points, not seconds. Only the most recent points
// are kept (one chart page), while x keeps counting. Each point keeps when it was taken.
class StairsTrace {
public:
    static constexpr int kPagePoints = 1000;

    explicit StairsTrace(int maxPoints = kPagePoints);

    // Adds y at the next x, taken now; returns true when the oldest point was dropped to
    // make room.
    bool add(double y);
    // The same, taken at the given time.
    bool add(double y, PointTime taken);
    void clear();

    qsizetype nextX() const { return m_added; }
    const std::deque<QPointF>& points() const { return m_points; }
    // When each of points() was taken, in the same order.
    const std::deque<PointTime>& times() const { return m_times; }

    // The line drawn as stairs: from each point a horizontal step to the next x, then up or
    // down to the next point. It runs through the points up to lastX and on to the first
    // point past it, so that the step leaving the right end of a chart still shows.
    QList<QPointF> stairs(double lastX = std::numeric_limits<double>::infinity()) const;

private:
    int m_maxPoints;
    qsizetype m_added = 0;
    std::deque<QPointF> m_points;
    std::deque<PointTime> m_times;
    QElapsedTimer m_sinceClear;
};
