// Keeping the monitor chart: its context menu, the picture as shown and its points as CSV.

#include "file_bytes.h"
#include "monitor/chart_csv.h"
#include "monitor/chart_picture_widget.h"
#include "monitor_fixture.h"
#include "widget_texts.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

QAction* menuEntry(const QWidget* widget, const QString& text) {
    for (QAction* action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The colours of the picture, also where lines and letters are smoothed into the black.
bool bluish(QRgb p) { // the grid, hot-light blue
    return qBlue(p) >= 80 && qBlue(p) > 2 * qRed(p) && qBlue(p) > qGreen(p);
}
bool greenish(QRgb p) { // the title, lime
    return qGreen(p) >= 100 && qRed(p) < qGreen(p) / 2 && qBlue(p) < qGreen(p) / 2;
}
bool yellowish(QRgb p) { // the frequency line
    return qRed(p) >= 150 && qGreen(p) >= 150 && qBlue(p) < 80;
}
bool reddish(QRgb p) { // the current's mark in the legend
    return qRed(p) >= 150 && qGreen(p) < 80 && qBlue(p) < 80;
}

// The smallest rectangle within area holding every pixel of the colour.
QRect boundsOf(const QImage& image, bool (*colour)(QRgb), const QRect& area) {
    QRect bounds;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (colour(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many separate runs of rows (Qt::Vertical) or columns (Qt::Horizontal) of area hold a
// white pixel (the numbers' colour, against the yellow axis titles): the numbers of an axis
// are such runs, apart from each other.
int runsOfLit(const QImage& image, const QRect& area, Qt::Orientation along) {
    const bool rows = along == Qt::Vertical;
    const int length = rows ? area.height() : area.width();
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        bool lit = false;
        const int across = rows ? area.width() : area.height();
        for (int j = 0; j < across && !lit; ++j) {
            const QPoint p = rows ? QPoint(area.left() + j, area.top() + i)
                                  : QPoint(area.left() + i, area.top() + j);
            const QRgb pixel = image.rect().contains(p) ? image.pixel(p) : 0;
            lit = qMin(qMin(qRed(pixel), qGreen(pixel)), qBlue(pixel)) > 160;
        }
        if (lit && !inRun)
            ++runs;
        inRun = lit;
    }
    return runs;
}

const QString kSaveImage = QStringLiteral("Сохранить изображение…");
const QString kExportData = QStringLiteral("Экспорт данных…");

} // namespace

class ChartExportTest : public QObject {
    Q_OBJECT

private slots:
    // The numbers keep "." for a German or Russian user, and keep every digit they have;
    // each point has its time since the clear and on the clock, in the zone given.
    void csvOfKnownPoints() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian));
        const qint64 noon = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const QByteArray csv =
            chartCsv({{"Current",
                       {{0, 14.89}, {1, -1.48}, {2, 0.1 + 0.2}},
                       {{0, noon}, {100, noon + 100}, {1200, noon + 1207}}},
                      {"Hz", {{0, 47.44}, {1, -327.68}}, {{3, noon + 3}, {103, noon + 86'400'000}}},
                      {"RPM", {}, {}}},
                     QTimeZone(3 * 3600));
        QLocale::setDefault(saved);
        QCOMPARE(csv,
                 QByteArray("series,x (points since clear),y,ms since clear,time\n"
                            "Current,0,14.89,0,2024-05-01T15:00:00.000+03:00\n"
                            "Current,1,-1.48,100,2024-05-01T15:00:00.100+03:00\n"
                            "Current,2,0.30000000000000004,1200,2024-05-01T15:00:01.207+03:00\n"
                            "Hz,0,47.44,3,2024-05-01T15:00:00.003+03:00\n"
                            "Hz,1,-327.68,103,2024-05-02T15:00:00.000+03:00\n"));
    }

    // The window's chart: points in Series1 and Series2 taken a while apart, and a full page
    // in Series3, whose oldest points have gone while x kept counting. Each line's time is
    // when its point was taken: since the chart's clear, and on the clock.
    void exportWritesThePointsTheSeriesHold() {
        MonitorWindow window;
        TForm1& form = window.form;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        form.Button7Click();
        QElapsedTimer sinceClear;
        sinceClear.start();
        form.Series1->addPoint(14.89);
        form.Series2->addPoint(47.44);
        QTest::qWait(30);
        const qint64 waited = sinceClear.elapsed();
        form.Series1->addPoint(1.2);
        for (int i = 0; i < StairsTrace::kPagePoints + 2; ++i)
            form.Series3->addPoint(i * 0.5);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const qint64 last = sinceClear.elapsed();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chart.csv"));
        window.dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(form.Chart1, kExportData)->trigger();

        QCOMPARE(window.dialogs.saveDialogs.size(), 1);
        QCOMPARE(window.dialogs.saveDialogs[0].fileTypes, QStringList{"Данные CSV (*.csv)"});
        QVERIFY(window.dialogs.errors.isEmpty());
        QList<QByteArray> lines = fileBytes(path).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.takeFirst(), QByteArray(kChartCsvHeader));
        QByteArrayList expected{"Current,0,14.89", "Current,1,1.2", "Hz,0,47.44"};
        for (int x = 2; x < StairsTrace::kPagePoints + 2; ++x)
            expected += "RPM," + QByteArray::number(x) + ',' +
                        QByteArray::number(x * 0.5, 'g', QLocale::FloatingPointShortest);
        QCOMPARE(lines.size(), expected.size());
        QList<qint64> sinceClearMs;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArrayList fields = lines[i].split(',');
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fields.mid(0, 3).join(','), expected[i]);
            bool number = false;
            sinceClearMs += fields[3].toLongLong(&number);
            QVERIFY(number);
            QVERIFY2(sinceClearMs.back() >= 0 && sinceClearMs.back() <= last, lines[i].constData());
            const QDateTime taken =
                QDateTime::fromString(QString::fromLatin1(fields[4]), Qt::ISODateWithMs);
            QVERIFY2(taken.isValid() && fields[4].size() == 29, lines[i].constData());
            QVERIFY(taken.toMSecsSinceEpoch() >= before && taken.toMSecsSinceEpoch() <= after);
        }
        // The second current point came after the wait, the first before it.
        QVERIFY(sinceClearMs[0] <= sinceClearMs[2]);
        QVERIFY(sinceClearMs[1] >= waited);
        QVERIFY(sinceClearMs[0] < waited);
    }

    // The picture is drawn at the size chosen among the dialog's file types, the first one
    // when none is: 1600×1000.
    void imageHasTheChosenSize() {
        MonitorWindow window;
        TForm1& form = window.form;
        for (double y : {10.0, 30.0, 20.0})
            form.Series2->addPoint(y);
        QTemporaryDir dir;
        const QList<QSize> sizes{{1600, 1000}, {2400, 1500}, {1200, 750}, {800, 500}};
        for (int type = 0; type < int(sizes.size()); ++type) {
            const QString path = dir.filePath(QStringLiteral("chart%1.png").arg(type));
            window.dialogs.saveTarget = Dialogs::SaveTarget{path, type};
            menuEntry(form.Chart1, kSaveImage)->trigger();
            QVERIFY(window.dialogs.errors.isEmpty());
            QVERIFY(fileBytes(path).startsWith("\x89PNG"));
            QCOMPARE(QImage(path).size(), sizes[type]);
        }
        QStringList types;
        for (const QSize& size : sizes)
            types << QStringLiteral("Изображение PNG %1×%2 (*.png)")
                         .arg(size.width())
                         .arg(size.height());
        QCOMPARE(window.dialogs.saveDialogs.back().fileTypes, types);
    }

    // Both axes are numbered, the title is whole and the lines are drawn, while the chart on
    // the window stays as it was.
    void imageNumbersBothAxes() {
        MonitorWindow window;
        TForm1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (double y : {10.0, 30.0, 20.0})
            form.Series2->addPoint(y);
        QCoreApplication::processEvents();
        const QImage shownBefore = form.Chart1->grab().toImage();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chart.png"));
        window.dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(form.Chart1, kSaveImage)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(form.Chart1->grab().toImage(), shownBefore);

        const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!picture.isNull());
        // The plot area is where the grid lines are.
        const QRect plot = boundsOf(picture, bluish, picture.rect());
        QVERIFY(plot.width() > picture.width() / 2 && plot.height() > picture.height() / 2);

        // The y axis: a number beside each of its grid lines, 0 to 60 in steps of 10.
        const QRect leftOfPlot(0, 0, plot.left() - 1, picture.height());
        QVERIFY2(runsOfLit(picture, leftOfPlot, Qt::Vertical) >= 6, "y axis not numbered");
        // The x axis: 0 to 60 below the plot.
        const QRect belowPlot(0, plot.bottom() + 2, picture.width(), picture.height() / 25);
        QVERIFY2(runsOfLit(picture, belowPlot, Qt::Horizontal) >= 7, "x axis not numbered");
        // The title, whole: as wide as its text in the picture's title font.
        const QRect title = boundsOf(picture, greenish, QRect(0, 0, picture.width(), plot.top()));
        const int titleWidth = QFontMetrics(chartPictureTitleFont(picture.size()))
                                   .boundingRect(QStringLiteral("МОНИТОР"))
                                   .width();
        QVERIFY2(qAbs(title.width() - titleWidth) <= titleWidth / 10,
                 qPrintable(QStringLiteral("%1 against %2").arg(title.width()).arg(titleWidth)));
        // The frequency line in yellow inside the plot, and the legend's marks below it.
        QVERIFY(!boundsOf(picture, yellowish, plot).isEmpty());
        QVERIFY(!boundsOf(picture, reddish,
                          QRect(0, plot.bottom() + 2, picture.width(),
                                picture.height() - plot.bottom() - 2))
                     .isEmpty());
    }

    void failedExportSaysSo() {
        MonitorWindow window;
        window.form.Series1->addPoint(1.0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/chart.csv"));
        window.dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(window.form.Chart1, kExportData)->trigger();
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY2(window.dialogs.errors[0].startsWith(
                     QStringLiteral("Не удалось записать %1: ").arg(path)),
                 qPrintable(window.dialogs.errors[0]));
        QCOMPARE(pointsOf(window.form.Series1), (QList<QPointF>{{0, 1.0}}));
    }

    // A right click on the chart opens its menu; the chart itself is not zoomed or moved.
    void rightClickOpensTheMenu() {
        MonitorWindow window;
        TForm1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The record of values follows the chart's own two entries.
        QCOMPARE(menuShownOnRightClick(form.Chart1->viewport(), QPoint(20, 20)),
                 (QStringList{kSaveImage, kExportData, "Записывать в файл…", "Остановить запись"}));
    }
};

QTEST_MAIN(ChartExportTest)
#include "chart_export_test.moc"
