/*
 * Produces the report image by building a second chart off screen. It takes the title, axis ranges
 * and line data from the shown chart, gets its own fonts and colours, is laid out at the requested
 * size and is then painted into a QImage. One text unit derived from the height sets fonts,
 * margins and line widths, so they scale together. The local scene owns the new chart, which owns
 * its axes and series, so all of them go when the function returns.
 */
#include "monitor/chart_picture_widget.h"

#include "app/win_colors.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

namespace {

// The picture's text height: a line of text is a 45th of the picture's height.
int textUnit(QSize size) {
    // Height 1000 gives 22 pixels; below a height of 360 the minimum of 8 takes over.
    return qMax(8, size.height() / 45);
}

QFont pictureFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The axis as the window has it, numbered, its ends and ticks on round numbers: 0 to 60 in
// steps of 10 for both axes of the monitor.
QValueAxis* numberedAxis(const QValueAxis* shown, const QFont& font) {
    auto* axis = new QValueAxis;
    // Without a shown axis the range falls back to 0 to 1 and the title stays empty.
    axis->setRange(shown ? shown->min() : 0, shown ? shown->max() : 1);
    axis->applyNiceNumbers();
    // Set after applyNiceNumbers, which picks a tick count of its own. Seven ticks bound six
    // intervals, hence steps of 10 on a range of 0 to 60.
    axis->setTickCount(7);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setLabelsVisible(true);
    axis->setLabelsColor(WinColor::white);
    axis->setLabelsFont(font);
    if (shown)
        axis->setTitleText(shown->titleText());
    axis->setTitleBrush(WinColor::yellow);
    axis->setTitleFont(font);
    axis->setGridLinePen(QPen(WinColor::hotLight, 1, Qt::SolidLine));
    axis->setLinePenColor(WinColor::hotLight);
    axis->setMinorTickCount(1);
    axis->setMinorGridLinePen(QPen(WinColor::hotLight, 1, Qt::DotLine));
    return axis;
}

const QValueAxis* firstValueAxis(const QChart& chart, Qt::Orientation orientation) {
    const QList<QAbstractAxis*> axes = chart.axes(orientation);
    // Null stands for a missing axis and for a first axis of another type alike; numberedAxis
    // accepts it.
    return axes.isEmpty() ? nullptr : qobject_cast<const QValueAxis*>(axes.constFirst());
}

} // namespace

QFont chartPictureTitleFont(QSize size) {
    return pictureFont(textUnit(size) * 3 / 2, true);
}

QImage drawChartPicture(const QChart& shown, QSize size) {
    const int unit = textUnit(size);
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);

    chart->setTitle(shown.title());
    chart->setTitleBrush(WinColor::lime);
    chart->setTitleFont(chartPictureTitleFont(size));
    chart->setBackgroundBrush(WinColor::black);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(WinColor::black);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setMargins(QMargins(unit, unit / 2, unit * 2, unit / 2));
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelColor(WinColor::white);
    chart->legend()->setFont(pictureFont(unit, false));

    QValueAxis* time =
        numberedAxis(firstValueAxis(shown, Qt::Horizontal), pictureFont(unit, false));
    QValueAxis* values =
        numberedAxis(firstValueAxis(shown, Qt::Vertical), pictureFont(unit, false));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    for (const QAbstractSeries* one : shown.series()) {
        const auto* line = qobject_cast<const QLineSeries*>(one);
        if (!line)
            continue;
        auto* copy = new QLineSeries;
        copy->setName(line->name());
        copy->setPen(QPen(line->color(), qMax(2, unit / 6)));
        copy->replace(line->points());
        // The series must be in the chart before it can be attached to the chart's axes, which
        // were added above for the same reason.
        chart->addSeries(copy);
        copy->attachAxis(time);
        copy->attachAxis(values);
    }

    chart->resize(size);
    // No event loop runs between the resize and the painting, so the pending layout is carried out
    // here.
    chart->layout()->activate();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(WinColor::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Equal source and target rectangles map the scene to pixels one to one; the default source
    // would be the scene's own bounds, which may differ and bring in scaling.
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    return picture;
}
