// The monitor's handlers: the two telemetry reads, the chart point and the chart reset.

#include "monitor_fixture.h"

#include "base/cp1251.h"
#include "monitor/exchange_log_view.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLegend>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>

// Drives the form's handlers directly, as their buttons would, and checks what reaches the labels,
// the log and the three chart series. The reads go through a scripted port: the window connects,
// bytes arrive, and a click on one of the two read handlers takes them. The chart tests skip the
// port, writing the read-outs as text or adding points to a series themselves. Slots ending in
// _data fill a table, and Qt Test runs the slot of the same name once for each row, so column
// names and types must match the QFETCH lines. Each test builds its own window, so no points,
// labels or log lines carry over.
class MonitorFormTest : public QObject {
    Q_OBJECT
private slots:
    void secondReadDecodesAnHFrame_data();
    void secondReadDecodesAnHFrame();
    void secondReadWithoutHOnlyLogs_data();
    void secondReadWithoutHOnlyLogs();
    void firstReadOnlyLooksForLinkOk_data();
    void firstReadOnlyLooksForLinkOk();
    void readsTakeFourCharactersAtMost();
    void labelsAndChartUseTheUsersDecimalSeparator();
    void chartPointFromReadOuts_data();
    void chartPointFromReadOuts();
    void readOutThatDoesNotConvertAddsNoPoint_data();
    void readOutThatDoesNotConvertAddsNoPoint();
    void resetEmptiesTheChartAndStartsAgainAtZero();
    void seriesIsDrawnAsStairsUpToTheAxisEnd();
    void chartLook();
};

// The frequency is the second byte times 256 plus the third, both signed, shown in hundredths. The
// fourth byte, signed too, gives the current: the rows fit about 148.92 hundredths per count, cut
// toward zero. The chart gets that value and the label a tenth of it.
void MonitorFormTest::secondReadDecodesAnHFrame_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("frequencyLabel");
    QTest::addColumn<QString>("currentLabel");
    QTest::addColumn<double>("frequencyPoint");
    QTest::addColumn<double>("currentPoint");

    // The explicit length matters: without it the array would end at the first zero byte and hold
    // only the H.
    QTest::newRow("H 00 64 00") << QByteArray("H\x00\x64\x00", 4) << "1"
                                << "0" << 1.0 << 0.0;
    // 0x88 counts as -120, so 0x13 * 256 - 120 = 4744 gives 47.44, not the 50.00 an unsigned low
    // byte would. For the current, 10 * 148.92 is cut to 1489: 14.89 on the chart, 1.489 on the
    // label.
    QTest::newRow("H 13 88 0A") << QByteArray("H\x13\x88\x0A", 4) << "47.44"
                                << "1.489" << 47.44 << 14.89;
    // 0xF4 is -12, so 256 - 12 = 244. The current, 5 * 148.92 = 744.6, is cut to 744, not rounded
    // to 745.
    QTest::newRow("H 01 F4 05") << QByteArray("H\x01\xF4\x05", 4) << "2.44"
                                << "0.744" << 2.44 << 7.44;
    // 0xFF is -1, a negative current. -148.92 is cut toward zero to -148; rounding down would give
    // -149.
    QTest::newRow("H 00 00 FF") << QByteArray("H\x00\x00\xFF", 4) << "0"
                                << "-0.148" << 0.0 << -1.48;
    // The lowest value of both signed fields: -128 * 256 = -32768 for the frequency, and -128 for
    // the current.
    QTest::newRow("H 80 00 80") << QByteArray("H\x80\x00\x80", 4) << "-327.68"
                                << "-19.062" << -327.68 << -190.62;
    // Bytes missing after the H count as zero, and the short read still sets both labels and adds
    // a point.
    QTest::newRow("H alone") << QByteArray("H") << "0"
                             << "0" << 0.0 << 0.0;
    // An H anywhere in the read is enough, but the fields keep their fixed places. Here the second
    // byte is the H itself: 0x48 * 256 + 0x31 = 18481, and the character 2 (50) is the current: 50
    // * 148.92 is cut to 7446.
    QTest::newRow("xH12") << QByteArray("xH12") << "184.81"
                          << "7.446" << 184.81 << 74.46;
    // The second H is read as the high byte: 72 * 256 = 18432, with the low byte and the current
    // missing and so zero.
    QTest::newRow("HH") << QByteArray("HH") << "184.32"
                        << "0" << 184.32 << 0.0;
}

void MonitorFormTest::secondReadDecodesAnHFrame() {
    QFETCH(QByteArray, read);
    QFETCH(QString, frequencyLabel);
    QFETCH(QString, currentLabel);
    QFETCH(double, frequencyPoint);
    QFETCH(double, currentPoint);

    MonitorWindow w;
    w.connect();
    w.port->arrive(read);
    w.form.Button9Click();

    QCOMPARE(w.form.Label26->text(), frequencyLabel);
    QCOMPARE(w.form.Label27->text(), currentLabel);
    QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, frequencyPoint}}));
    QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, currentPoint}}));
    // A frame carries no speed, so the third series stays empty.
    QVERIFY(w.form.Series3->trace().points().empty());
    // One log line, the byte 10 of the current shown as its control picture.
    QString shown = fromCp1251(read);
    // Only the line feed needs replacing, since no row holds a carriage return, which the log
    // would swap for a picture of its own.
    shown.replace(QLatin1Char('\n'), QChar(0x240A));
    QCOMPARE(w.form.Memo1->lines(), QStringList{shown});
}

void MonitorFormTest::secondReadWithoutHOnlyLogs_data() {
    QTest::addColumn<QByteArray>("read");
    // The reply that makes the first read show OK! means nothing to the second, which leaves the
    // label as it was.
    QTest::newRow("link ok") << QByteArray("E1!x");
    QTest::newRow("lower-case h") << QByteArray("h\x13\x88\x05", 4);
    QTest::newRow("nothing") << QByteArray();
}

void MonitorFormTest::secondReadWithoutHOnlyLogs() {
    QFETCH(QByteArray, read);
    MonitorWindow w;
    w.connect();
    w.port->arrive(read);
    w.form.Button9Click();

    // The empty read is logged as well: the expected list then holds one empty string, which
    // differs from an empty list.
    QCOMPARE(w.form.Memo1->lines(), QStringList{fromCp1251(read)});
    // A label's own name is its text until a handler writes to it, so this shows that nothing was
    // written, not even a zero.
    QCOMPARE(w.form.Label26->text(), QStringLiteral("Label26"));
    QCOMPARE(w.form.Label27->text(), QStringLiteral("Label27"));
    QVERIFY(w.form.Series1->trace().points().empty());
    QVERIFY(w.form.Series2->trace().points().empty());
}

void MonitorFormTest::firstReadOnlyLooksForLinkOk_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("label26");
    QTest::newRow("E1!x") << QByteArray("E1!x") << "OK!";
    // The read needs both an E and an exclamation mark, in either order and with other characters
    // between them. The next row has the E alone, which is not enough.
    QTest::newRow("marks reversed") << QByteArray("!zzE") << "OK!";
    QTest::newRow("E12x") << QByteArray("E12x") << "Label26";
    // The first read never decodes an H frame, even a whole one.
    QTest::newRow("H frame") << QByteArray("H\x13\x88\x05", 4) << "Label26";
    QTest::newRow("nothing") << QByteArray() << "Label26";
}

void MonitorFormTest::firstReadOnlyLooksForLinkOk() {
    QFETCH(QByteArray, read);
    QFETCH(QString, label26);
    MonitorWindow w;
    w.connect();
    w.port->arrive(read);
    w.form.Button8Click();

    QCOMPARE(w.form.Label26->text(), label26);
    QCOMPARE(w.form.Label27->text(), QStringLiteral("Label27"));
    QCOMPARE(w.form.Memo1->lines(), QStringList{fromCp1251(read)});
    QVERIFY(w.form.Series2->trace().points().empty());
}

void MonitorFormTest::readsTakeFourCharactersAtMost() {
    MonitorWindow w;
    w.connect();
    // Twelve bytes arrive at once: a link reply, a whole frame and four more. Each click must take
    // just its own four, or the second would start in the wrong place and decode other bytes.
    w.port->arrive("E1!xH\x01\xF4\x05"
                   "rest");
    w.form.Button8Click();
    w.form.Button9Click();

    QCOMPARE(w.port->readSizes, (QList<int>{4, 4}));
    QCOMPARE(w.form.Memo1->lines().size(), 2);
    QCOMPARE(w.form.Memo1->lines().at(0), QStringLiteral("E1!x"));
    QCOMPARE(w.form.Label27->text(), QStringLiteral("0.744"));
    // What neither click asked for stays in the port for a later read.
    QCOMPARE(w.port->input, QByteArray("rest"));
}

void MonitorFormTest::labelsAndChartUseTheUsersDecimalSeparator() {
    MonitorWindow w;
    setDecimalSeparator(QLatin1Char(','));
    w.connect();
    w.port->arrive(QByteArray("H\x13\x88\x0A", 4));
    w.form.Button9Click();
    QCOMPARE(w.form.Label26->text(), QStringLiteral("47,44"));
    QCOMPARE(w.form.Label27->text(), QStringLiteral("1,489"));

    // The read-outs are parsed with the separator the labels are written with, so 47,5 converts
    // here, while the failure test below has 2850,5 refused under the point.
    w.setReadOuts(QStringLiteral("47,5"), QStringLiteral("2850"), QStringLiteral("1,2"));
    w.form.Button3Click();
    // The charted points are plain numbers, so putting the point back before comparing them
    // changes nothing in them.
    setDecimalSeparator(QLatin1Char('.'));
    QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, 47.44}, {1, 47.5}}));
    QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, 14.89}, {1, 1.2}}));
}

void MonitorFormTest::chartPointFromReadOuts_data() {
    QTest::addColumn<QString>("hz");
    QTest::addColumn<QString>("rpm");
    QTest::addColumn<QString>("amps");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<bool>("added");
    QTest::addColumn<double>("frequencyPoint");
    QTest::addColumn<double>("currentPoint");

    QTest::newRow("running") << "47.5"
                             << "2850"
                             << "1.2" << false << true << 47.5 << 1.2;
    QTest::newRow("running, current x10") << "47.5"
                                          << "2850"
                                          << "1.2" << true << true << 47.5 << 12.0;
    // With all three read-outs at zero no point is added, and the tick count goes back to zero.
    QTest::newRow("standing") << "0"
                              << "0"
                              << "0" << false << false << 0.0 << 0.0;
    QTest::newRow("standing, current x10") << "0"
                                           << "0"
                                           << "0" << true << false << 0.0 << 0.0;
    // The speed is never charted, but a speed alone still makes a point.
    QTest::newRow("speed only") << "0"
                                << "1"
                                << "0" << false << true << 0.0 << 0.0;
    QTest::newRow("current only") << "0"
                                  << "0"
                                  << "0.001" << false << true << 0.0 << 0.001;
}

void MonitorFormTest::chartPointFromReadOuts() {
    QFETCH(QString, hz);
    QFETCH(QString, rpm);
    QFETCH(QString, amps);
    QFETCH(bool, scaled);
    QFETCH(bool, added);
    QFETCH(double, frequencyPoint);
    QFETCH(double, currentPoint);

    MonitorWindow w;
    w.setReadOuts(hz, rpm, amps);
    w.form.CheckBox13->setChecked(scaled);
    // Any count but zero will do: it tells a click that keeps the count from one that clears it.
    w.form.MonitorTickCount = 17;
    w.form.Button3Click();
    // The second click shows that x comes from the points already in the series, 0 and then 1, and
    // not from the tick count of 17.
    w.form.Button3Click();

    if (added) {
        QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, frequencyPoint}, {1, frequencyPoint}}));
        QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, currentPoint}, {1, currentPoint}}));
        QCOMPARE(w.form.MonitorTickCount, 17);
    } else {
        QVERIFY(w.form.Series1->trace().points().empty());
        QVERIFY(w.form.Series2->trace().points().empty());
        QCOMPARE(w.form.MonitorTickCount, 0);
    }
    QVERIFY(w.form.Series3->trace().points().empty());
    // The window was never connected: charting the read-outs must not touch the port.
    QVERIFY(w.port->events.isEmpty());
}

void MonitorFormTest::readOutThatDoesNotConvertAddsNoPoint_data() {
    QTest::addColumn<QString>("hz");
    QTest::addColumn<QString>("rpm");
    QTest::addColumn<QString>("amps");
    QTest::addColumn<QString>("message");
    QTest::newRow("frequency") << "abc"
                               << "2850"
                               << "1.2"
                               << "'abc' is not a valid floating point value";
    // The speed is converted although it is not charted, so a bad one stops the point just as a
    // bad frequency does.
    QTest::newRow("speed, wrong separator") << "47.5"
                                            << "2850,5"
                                            << "1.2"
                                            << "'2850,5' is not a valid floating point value";
    // The frequency converts, but nothing is charted before the current has converted too.
    QTest::newRow("current empty") << "47.5"
                                   << "2850"
                                   << ""
                                   << "'' is not a valid floating point value";
}

void MonitorFormTest::readOutThatDoesNotConvertAddsNoPoint() {
    QFETCH(QString, hz);
    QFETCH(QString, rpm);
    QFETCH(QString, amps);
    QFETCH(QString, message);
    MonitorWindow w;
    w.setReadOuts(hz, rpm, amps);
    w.form.MonitorTickCount = 5;

    QCOMPARE(errorOf([&] { w.form.Button3Click(); }), message);
    QVERIFY(w.form.Series1->trace().points().empty());
    QVERIFY(w.form.Series2->trace().points().empty());
    // A failed conversion leaves the count alone, unlike read-outs that are all zero, which clear
    // it.
    QCOMPARE(w.form.MonitorTickCount, 5);
}

void MonitorFormTest::resetEmptiesTheChartAndStartsAgainAtZero() {
    MonitorWindow w;
    w.setReadOuts(QStringLiteral("10"), QStringLiteral("600"), QStringLiteral("2"));
    for (int i = 0; i < 3; ++i)
        w.form.Button3Click();
    // Button3Click never feeds the third series, so it gets a point by hand; otherwise finding it
    // empty after the reset would prove nothing.
    w.form.Series3->addPoint(7);
    w.form.MonitorTickCount = 30;

    w.form.Button7->click();
    QVERIFY(w.form.Series1->trace().points().empty());
    QVERIFY(w.form.Series2->trace().points().empty());
    QVERIFY(w.form.Series3->trace().points().empty());
    // The trace holds the points added and the series the corners drawn from them, so each has to
    // be checked for emptiness.
    QCOMPARE(w.form.Series2->count(), 0);
    QCOMPARE(w.form.MonitorTickCount, 0);
    QVERIFY(w.dialogs.errors.isEmpty());

    // The next point lands at x = 0, not at 3 where the earlier ones left off.
    w.form.Button3Click();
    QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, 10}}));
    QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, 2}}));
}

void MonitorFormTest::seriesIsDrawnAsStairsUpToTheAxisEnd() {
    MonitorWindow w;
    StairsLineSeries* series = w.form.Series2;
    series->addPoint(1);
    series->addPoint(3);
    series->addPoint(2);
    // Each value is held until the next x and then jumps, so n points draw 2n - 1 corners: three
    // points give five.
    QCOMPARE(series->points(), (QList<QPointF>{{0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 2}}));

    // The axis ends at 60: the chart is given the steps up to there and the one leaving it.
    for (int x = 3; x < 100; ++x)
        series->addPoint(x);
    QList<QPointF> drawn = series->points();
    // Points 0 to 61 are drawn, 62 of them, giving 123 corners. The trace still keeps all 100.
    QCOMPARE(drawn.size(), 2 * 62 - 1);
    QCOMPARE(drawn.mid(drawn.size() - 3), (QList<QPointF>{{60, 60}, {61, 60}, {61, 61}}));
    QCOMPARE(series->trace().points().size(), 100u);

    // Once the page is full the oldest points leave the series and the drawing alike.
    const int page = StairsTrace::kPagePoints;
    // The series already holds x = 0 to 99, so this brings the total to page + 3 and pushes out
    // the three oldest.
    for (int x = 100; x < page + 3; ++x)
        series->addPoint(x);
    QCOMPARE(qsizetype(series->trace().points().size()), qsizetype(page));
    QCOMPARE(series->trace().points().front(), QPointF(3, 3));
    // Dropping points does not renumber the rest: x goes on counting every point added since the
    // last clear.
    QCOMPARE(series->trace().nextX(), qsizetype(page + 3));
    drawn = series->points();
    // Points 3 to 61 are left within the drawn part, 59 of them, giving 117 corners.
    QCOMPARE(drawn.size(), 2 * 59 - 1);
    QCOMPARE(drawn.front(), QPointF(3, 3));
    QCOMPARE(drawn.back(), QPointF(61, 61));

    series->clearPoints();
    QCOMPARE(series->count(), 0);
    // Clearing restarts x at zero, even after points have been dropped from a full page.
    series->addPoint(4);
    QCOMPARE(series->points(), (QList<QPointF>{{0, 4}}));
}

void MonitorFormTest::chartLook() {
    MonitorWindow w;
    QChart* chart = w.form.Chart1->chart();
    QCOMPARE(chart->title(), QStringLiteral("МОНИТОР"));
    QCOMPARE(chart->titleBrush().color(), QColor(0, 255, 0));
    QVERIFY(chart->titleFont().bold());
    QVERIFY(!chart->legend()->isVisible());
    QCOMPARE(chart->backgroundBrush().color(), QColor(0, 0, 0));
    QCOMPARE(w.form.Chart1->rubberBand(), QChartView::NoRubberBand);

    struct SeriesLook {
        StairsLineSeries* series;
        QString title;
        QColor color;
    };
    for (const SeriesLook& s : {SeriesLook{w.form.Series1, "Current", QColor(255, 0, 0)},
                                SeriesLook{w.form.Series2, "Hz", QColor(255, 255, 0)},
                                SeriesLook{w.form.Series3, "RPM", QColor(0, 255, 0)}}) {
        QCOMPARE(s.series->name(), s.title);
        QCOMPARE(s.series->color(), s.color);
        QCOMPARE(s.series->chart(), chart);
    }

    const auto bottom = chart->axes(Qt::Horizontal);
    const auto left = chart->axes(Qt::Vertical);
    // The counts come first because front() on an empty list is undefined; a failed QCOMPARE
    // leaves the test here.
    QCOMPARE(bottom.size(), 1);
    QCOMPARE(left.size(), 1);
    auto* time = qobject_cast<QValueAxis*>(bottom.front());
    auto* values = qobject_cast<QValueAxis*>(left.front());
    // The casts give null for an axis of another kind, so this guards the calls below.
    QVERIFY(time && values);
    // The first series is attached to the same time axis that the chart lists, not to one of its
    // own.
    QCOMPARE(chart->axes(Qt::Horizontal, w.form.Series1).front(), time);
    QCOMPARE(time->min(), 0.0);
    QCOMPARE(time->max(), 60.0);
    QCOMPARE(time->titleText(), QStringLiteral("Time"));
    QCOMPARE(time->labelsColor(), QColor(0, 128, 128));
    QCOMPARE(values->min(), 0.1);
    QCOMPARE(values->max(), 55.0);
    QVERIFY(!values->labelsVisible());
    QCOMPARE(values->titleText(), QStringLiteral("Freq  /  Cur /  RPM"));

    // The ranges stay fixed whatever the points: a point far outside changes nothing.
    w.form.Series2->addPoint(500);
    QCOMPARE(time->max(), 60.0);
    QCOMPARE(values->max(), 55.0);
}

QTEST_MAIN(MonitorFormTest)
#include "form_test.moc"
