// Keeping the monitor chart: its context menu, the picture as shown and its points as CSV.

#include "file_bytes.h"
#include "monitor/chart_csv.h"
#include "monitor_fixture.h"
#include "widget_texts.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QContextMenuEvent>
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

const QString kSaveImage = QStringLiteral("Сохранить изображение…");
const QString kExportData = QStringLiteral("Экспорт данных…");

} // namespace

class ChartExportTest : public QObject {
    Q_OBJECT

private slots:
    // The numbers keep "." for a German or Russian user, and keep every digit they have.
    void csvOfKnownPoints() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian));
        const QByteArray csv = chartCsv({{"Current", {{0, 14.89}, {1, -1.48}, {2, 0.1 + 0.2}}},
                                         {"Hz", {{0, 47.44}, {1, -327.68}}},
                                         {"RPM", {}}});
        QLocale::setDefault(saved);
        QCOMPARE(csv, QByteArray("series,x,y\n"
                                 "Current,0,14.89\n"
                                 "Current,1,-1.48\n"
                                 "Current,2,0.30000000000000004\n"
                                 "Hz,0,47.44\n"
                                 "Hz,1,-327.68\n"));
    }

    // The window's chart: H frames and chart points in Series1 and Series2, and a full page
    // in Series3, whose oldest points have gone while x kept counting.
    void exportWritesThePointsTheSeriesHold() {
        MonitorWindow window;
        TForm1& form = window.form;
        form.Series1->addPoint(14.89);
        form.Series1->addPoint(1.2);
        form.Series2->addPoint(47.44);
        for (int i = 0; i < StairsTrace::kPagePoints + 2; ++i)
            form.Series3->addPoint(i * 0.5);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chart.csv"));
        window.dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(form.Chart1, kExportData)->trigger();

        QCOMPARE(window.dialogs.saveDialogs.size(), 1);
        QCOMPARE(window.dialogs.saveDialogs[0].fileTypes, QStringList{"Данные CSV (*.csv)"});
        QVERIFY(window.dialogs.errors.isEmpty());
        QByteArray expected = "series,x,y\nCurrent,0,14.89\nCurrent,1,1.2\nHz,0,47.44\n";
        for (int x = 2; x < StairsTrace::kPagePoints + 2; ++x)
            expected += "RPM," + QByteArray::number(x) + ',' +
                        QByteArray::number(x * 0.5, 'g', QLocale::FloatingPointShortest) + '\n';
        QCOMPARE(fileBytes(path), expected);
    }

    void imageIsTheChartAsShown() {
        MonitorWindow window;
        TForm1& form = window.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (double y : {10.0, 30.0, 20.0})
            form.Series2->addPoint(y);
        QCoreApplication::processEvents();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chart.png"));
        window.dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(form.Chart1, kSaveImage)->trigger();
        QCOMPARE(window.dialogs.saveDialogs.size(), 1);
        QCOMPARE(window.dialogs.saveDialogs[0].fileTypes, QStringList{"Изображение PNG (*.png)"});
        QVERIFY(window.dialogs.errors.isEmpty());

        QVERIFY(fileBytes(path).startsWith("\x89PNG"));
        const QImage saved(path);
        const QImage shown = form.Chart1->grab().toImage();
        QCOMPARE(saved.size(), form.Chart1->size() * form.Chart1->devicePixelRatio());
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                 shown.convertToFormat(QImage::Format_RGB32));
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
