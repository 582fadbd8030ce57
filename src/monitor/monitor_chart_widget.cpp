// The monitor chart "МОНИТОР": frequency in yellow and current in red over the last points.

#include "app/error_display.h"
#include "app/layout_controls.h"
#include "app/saved_file.h"
#include "app/tform1.h"
#include "app/win_colors.h"
#include "monitor/chart_csv.h"
#include "monitor/chart_picture_widget.h"
#include "monitor/stairs_line_series_widget.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

namespace {

// The window's own font (set where the window is built), larger and bold.
QFont boldFont(int pointSize) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setBold(true);
    return font;
}

// The chart takes ownership of the series in addSeries(), so the returned pointer is good only
// while the chart lives. The title becomes the series' name in the exported data.
StairsLineSeries* makeSeries(QChart* chart, const char* name, const QString& title,
                             const QColor& color) {
    auto* series = new StairsLineSeries(chart);
    series->setObjectName(QLatin1String(name));
    series->setName(title);
    series->setColor(color);
    series->setPointsVisible(false);
    series->setPointLabelsVisible(false);
    chart->addSeries(series);
    return series;
}

// The sizes the save dialog offers the picture in, as its file types; the first is taken
// when none is chosen.
const QList<QSize> kPictureSizes = {kChartPictureSize, {2400, 1500}, {1200, 750}, {800, 500}};

// The chart drawn for a report at the size chosen in the dialog.
void saveChartImage(const QChart* chart) {
    QStringList fileTypes;
    // The entries follow the order of kPictureSizes, because the index of the chosen one picks the
    // size from that same list below; an index outside the list falls back to kChartPictureSize.
    for (const QSize& size : kPictureSizes)
        fileTypes
            << TForm1::tr("Изображение PNG %1×%2 (*.png)").arg(size.width()).arg(size.height());
    saveThroughDialog(TForm1::tr("Сохранить изображение"),
                      recordFileName(QStringLiteral("vantrel-chart-"), QStringLiteral(".png")),
                      fileTypes, [chart](int fileType) {
                          QByteArray png;
                          QBuffer buffer(&png);
                          buffer.open(QIODevice::WriteOnly);
                          drawChartPicture(*chart, kPictureSizes.value(fileType, kChartPictureSize))
                              .save(&buffer, "PNG");
                          return png;
                      });
}

// The points behind the lines, for a spreadsheet: the x of the stairs' corners would only
// repeat them.
void exportChartData(const QList<StairsLineSeries*>& series) {
    // Reads each trace, not the drawn line, so points past the right end of the axis go out too:
    // after 100 points without a clear the data covers x 0 to 99, while the drawn line stops at
    // 61. points() and times() run in the same order, one time to a point.
    saveThroughDialog(TForm1::tr("Экспорт данных"),
                      recordFileName(QStringLiteral("vantrel-chart-"), QStringLiteral(".csv")),
                      {TForm1::tr("Данные CSV (*.csv)")}, [series](int) {
                          QList<ChartSeriesData> data;
                          for (const StairsLineSeries* one : series) {
                              const StairsTrace& trace = one->trace();
                              data.append(
                                  {one->name(),
                                   QList<QPointF>(trace.points().begin(), trace.points().end()),
                                   QList<PointTime>(trace.times().begin(), trace.times().end())});
                          }
                          return chartCsv(data);
                      });
}

} // namespace

// Builds the axes and sets Series1 to Series3, which the tick handlers and the export use, so it
// must run before them. The chart is returned without a parent; the caller has to give it an
// owner.
QChart* TForm1::buildChart() {
    using namespace WinColor;
    auto* chart = new QChart;
    chart->setTitle(TForm1::tr("МОНИТОР"));
    chart->setTitleBrush(lime);
    chart->setTitleFont(boldFont(8));
    chart->setBackgroundBrush(black);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(black);
    chart->setPlotAreaBackgroundVisible(true);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));

    auto* time = new QValueAxis(chart);
    // x counts the points since the last clear, not seconds, and the axis does not follow it.
    // Seven ticks over 60 put a grid line at every tenth point.
    time->setRange(0, 60);
    time->setLabelsAngle(90);
    time->setLabelsColor(teal);
    time->setTitleText(QStringLiteral("Time"));
    time->setTitleBrush(yellow);
    time->setGridLinePen(QPen(hotLight, 1, Qt::SolidLine));
    time->setTickCount(7);
    time->setMinorTickCount(5);
    time->setMinorGridLineVisible(false);
    QFont axisFont(QStringLiteral("Liberation Sans"), 6);
    time->setLabelsFont(axisFont);
    time->setTitleFont(axisFont);

    auto* values = new QValueAxis(chart);
    // Frequency and current share this one scale: telemetry charts the current at ten times its
    // amperes, so 1.3 A stands at 13, level with 13 Hz.
    values->setRange(0.1, 55);
    values->setLabelsVisible(false);
    values->setMinorTickCount(10);
    values->setMinorGridLineVisible(false);
    values->setTitleText(QStringLiteral("Freq  /  Cur /  RPM"));
    values->setTitleBrush(yellow);
    values->setTitleFont(axisFont);
    values->setGridLinePen(QPen(hotLight, 1, Qt::SolidLine));

    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    Series1 = makeSeries(chart, "Series1", QStringLiteral("Current"), red);
    Series2 = makeSeries(chart, "Series2", QStringLiteral("Hz"), yellow);
    Series3 = makeSeries(chart, "Series3", QStringLiteral("RPM"), lime);
    // attachAxis() works only when the chart already holds both the series and the axis, so this
    // loop comes after addAxis() and makeSeries().
    for (StairsLineSeries* series : {Series1, Series2, Series3}) {
        series->attachAxis(time);
        series->attachAxis(values);
        // The limit is read from the axis once, here. If the range changes later, the series must
        // be told again, or their lines still end near the old edge.
        series->setDrawnXLimit(time->max());
    }

    return chart;
}

void TForm1::setupChart() {
    Chart1->setRenderHint(QPainter::Antialiasing, false);
    // Zooming with a dragged rectangle would move the axis range away from the limit the series
    // were given in buildChart().
    Chart1->setRubberBand(QChartView::NoRubberBand);
    Chart1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Chart1->setLineWidth(2);
    Chart1->setBackgroundBrush(WinColor::black);

    Chart1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The chart is looked up when the entry is chosen, as are the three series below, so both
    // entries work on what the form holds at that moment.
    connect(addMenuEntry(Chart1, TForm1::tr("Сохранить изображение…")), &QAction::triggered, this,
            [this] { runHandler([this] { saveChartImage(Chart1->chart()); }); });
    connect(addMenuEntry(Chart1, TForm1::tr("Экспорт данных…")), &QAction::triggered, this, [this] {
        runHandler([this] { exportChartData({Series1, Series2, Series3}); });
    });
}
