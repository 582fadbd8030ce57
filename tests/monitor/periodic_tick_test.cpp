// The 100 ms tick of the window, run tick by tick on a scripted board.

#include "monitor_fixture.h"

#include "base/cp1251.h"
#include "monitor/exchange_log_view.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kEntryPrompt =
    QStringLiteral("Введите ток в Амперах            (3-й байт в формате Hex)");
const QString kRowCaption = QStringLiteral("МАХ ТОК ЧАСТОТНИКА<-----------");
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kDarkGreen(0, 128, 0);

// The caller names the role because the two widgets draw their text with different ones: a label
// with WindowText, a line edit with Text.
QColor textColor(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(role);
}

// A board that streams the same H frame into every read that finds nothing waiting.
void streamHFrames(ScriptedPort* port) {
    // The frame decodes to 1 x 256 - 12 = 244, or 2.44 Hz, since 0xF4 counts as the signed byte
    // -12.
    port->stream = [] { return QByteArray("H\x01\xF4\x05", 4); };
}

// Goes through the timer's own signal, so the slot connected to it runs as it would on a real
// timeout, including the handling of an error. A direct call of Timer1Timer lets the error out to
// the caller instead. A QVERIFY that fails here returns from this helper, not from the test that
// called it.
void fireTimer1(TForm1& form) {
    QVERIFY(QMetaObject::invokeMethod(form.Timer1, "timeout"));
}

} // namespace

// Each test builds its own MonitorWindow, so nothing carries over between tests or data rows. A
// slot with a _data partner runs once per row. Ticks are direct calls of Timer1Timer, except in
// the last test, which fires the timer's signal to see what the user is shown.
class PeriodicTickTest : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrder();
    void linkCheckByteOnlyWhileConnectedAndTicked_data();
    void linkCheckByteOnlyWhileConnectedAndTicked();
    void chartIsClearedOnEvery59thTick();
    void standingDriveNeverClearsTheChart();
    void button33FollowsCheckBox2();
    void maxCurrentOverride_data();
    void maxCurrentOverride();
    void overrideTickedAndUntickedBetweenTicksChangesNothing();
    void errorEndsTheTickWhereItArises_data();
    void errorEndsTheTickWhereItArises();
    void timerTickShowsItsErrorAndStartsAgain();
};

void PeriodicTickTest::stepsRunInOrder() {
    MonitorWindow w;
    w.connect();
    w.setReadOuts(QStringLiteral("47.5"), QStringLiteral("2850"), QStringLiteral("1.2"));
    w.form.CheckBox1->setChecked(true);
    const QByteArray frame("H\x01\xF4\x05", 4);
    // Eight bytes for two reads of four: the first read gets the link mark "E1!x", the second the
    // H frame.
    w.port->arrive("E1!x" + frame);
    // Stays at -1 if no write happens, which the comparison with 2 below then catches.
    qsizetype pointsWhenLinkByteWent = -1;
    // The board is called at the moment of the write, so the count it takes shows which points
    // were already on the chart when the link byte left. It answers nothing, so no reply disturbs
    // the next tick's reads.
    w.port->board = [&](const QByteArray&) {
        pointsWhenLinkByteWent = qsizetype(w.form.Series2->trace().points().size());
        return QByteArray();
    };

    w.form.Timer1Timer();

    QCOMPARE(w.port->events, (QStringList{"read 4", "read 4", "write 1"}));
    QCOMPARE(w.form.Memo1->lines(), (QStringList{"E1!x", fromCp1251(frame)}));
    // The H frame's point comes first, then the read-outs' point, then the link byte.
    QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, 2.44}, {1, 47.5}}));
    // The frame's current of 744 mA is charted as 0.01 x 744 = 7.44, while the read-out of 1.2
    // goes in as it stands.
    QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, 7.44}, {1, 1.2}}));
    QCOMPARE(pointsWhenLinkByteWent, qsizetype(2));
    // The first read set this label to the link state; the H frame of the second read has written
    // its frequency over it.
    QCOMPARE(w.form.Label26->text(), QStringLiteral("2.44"));
    QCOMPARE(w.form.MonitorTickCount, 1);

    // Nothing is waiting any more, yet the tick makes the same two reads and one write: the steps
    // do not depend on what the board sent.
    w.form.Timer1Timer();
    QCOMPARE(w.port->events,
             (QStringList{"read 4", "read 4", "write 1", "read 4", "read 4", "write 1"}));
    QCOMPARE(w.form.MonitorTickCount, 2);
}

void PeriodicTickTest::linkCheckByteOnlyWhileConnectedAndTicked_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("cycle");
    QTest::addColumn<QStringList>("eventsPerTick");
    // With the port closed a tick neither reads nor writes, even with the cycle box ticked.
    QTest::newRow("closed, cycle ticked") << false << true << QStringList{};
    QTest::newRow("connected, cycle ticked")
        << true << true << QStringList{"read 4", "read 4", "write 1"};
    QTest::newRow("connected, cycle unticked") << true << false << QStringList{"read 4", "read 4"};
}

void PeriodicTickTest::linkCheckByteOnlyWhileConnectedAndTicked() {
    QFETCH(bool, connected);
    QFETCH(bool, cycle);
    QFETCH(QStringList, eventsPerTick);
    MonitorWindow w;
    if (connected)
        w.connect();
    w.form.CheckBox1->setChecked(cycle);

    for (int tick = 0; tick < 3; ++tick)
        w.form.Timer1Timer();

    QCOMPARE(w.port->events, eventsPerTick + eventsPerTick + eventsPerTick);
    // A closed port is no error for the tick: it passes without a dialog and leaves the box as the
    // user set it.
    QVERIFY(w.dialogs.messages.isEmpty());
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.form.CheckBox1->isChecked(), cycle);
}

// The port stays closed here, so the read-out labels alone feed the chart, one point per series
// and tick. Ticks 1 to 58 add x = 0 to 57; tick 59 leaves both series empty and the count at 0,
// and the next tick starts again at x = 0.
void PeriodicTickTest::chartIsClearedOnEvery59thTick() {
    MonitorWindow w;
    w.setReadOuts(QStringLiteral("47.5"), QStringLiteral("2850"), QStringLiteral("1.2"));

    for (int tick = 1; tick <= 58; ++tick)
        w.form.Timer1Timer();
    QCOMPARE(w.form.MonitorTickCount, 58);
    const auto& points = w.form.Series2->trace().points();
    QCOMPARE(points.size(), 58u);
    QCOMPARE(points.front(), QPointF(0, 47.5));
    QCOMPARE(points.back(), QPointF(57, 47.5));
    QCOMPARE(w.form.Series1->trace().points().size(), 58u);

    w.form.Timer1Timer();
    QVERIFY(w.form.Series1->trace().points().empty());
    QVERIFY(w.form.Series2->trace().points().empty());
    QCOMPARE(w.form.MonitorTickCount, 0);

    w.form.Timer1Timer();
    QVERIFY(samePoints(pointsOf(w.form.Series2), {{0, 47.5}}));
    QVERIFY(samePoints(pointsOf(w.form.Series1), {{0, 1.2}}));

    // Over many pages the chart never holds more than 58 points, and it is cleared once a page.
    std::size_t most = 0;
    int clears = 0;
    // The loop starts one tick into a page, so the clears fall on its ticks 58, 117, 176 and 235,
    // all within the 236 it runs.
    for (int tick = 0; tick < 59 * 4; ++tick) {
        w.form.Timer1Timer();
        const std::size_t held = w.form.Series2->trace().points().size();
        most = std::max(most, held);
        clears += held == 0;
    }
    QCOMPARE(most, 58u);
    QCOMPARE(clears, 4);
    QVERIFY(w.port->events.isEmpty());
}

// With all three read-outs at 0 a tick adds no read-out point and leaves the count at 0, so the
// count cannot reach the value that clears the chart.
void PeriodicTickTest::standingDriveNeverClearsTheChart() {
    MonitorWindow w;
    w.setReadOuts(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    for (int tick = 0; tick < 100; ++tick) {
        w.form.Timer1Timer();
        QCOMPARE(w.form.MonitorTickCount, 0);
    }
    QVERIFY(w.form.Series1->trace().points().empty());
    QVERIFY(w.form.Series2->trace().points().empty());

    // H frames keep coming while the read-outs stay 0: their points run on past the chart's
    // right end, and only the last page of them is kept.
    w.connect();
    streamHFrames(w.port);
    // Both reads of a tick get an H frame, but a tick adds one point, since the first read's frame
    // is not charted. That makes kPagePoints + 100 points, of which the first 100, x = 0 to 99,
    // are dropped from the front.
    const int ticks = StairsTrace::kPagePoints + 100;
    for (int tick = 0; tick < ticks; ++tick)
        w.form.Timer1Timer();
    const auto& points = w.form.Series2->trace().points();
    QCOMPARE(qsizetype(points.size()), qsizetype(StairsTrace::kPagePoints));
    QCOMPARE(points.front(), QPointF(100, 2.44));
    QCOMPARE(points.back().x(), double(ticks - 1));
    QCOMPARE(w.form.Series1->trace().points().size(), points.size());
    QCOMPARE(w.form.MonitorTickCount, 0);
}

// The button takes on the state of the box at the next tick, not at the click. It starts out
// enabled, so the first tick, with the box untouched, is what disables it.
void PeriodicTickTest::button33FollowsCheckBox2() {
    MonitorWindow w;
    QVERIFY(w.form.Button33->isEnabled());
    w.form.Timer1Timer();
    QVERIFY(!w.form.Button33->isEnabled());

    w.form.CheckBox2->setChecked(true);
    QVERIFY(!w.form.Button33->isEnabled());
    w.form.Timer1Timer();
    QVERIFY(w.form.Button33->isEnabled());
    w.form.Timer1Timer();
    QVERIFY(w.form.Button33->isEnabled());

    w.form.CheckBox2->setChecked(false);
    w.form.Timer1Timer();
    QVERIFY(!w.form.Button33->isEnabled());
}

void PeriodicTickTest::maxCurrentOverride_data() {
    QTest::addColumn<bool>("savedWhileTicked");
    QTest::addColumn<QString>("restored");
    // The tick that applies the override saves the edit's command, and unticking brings that one
    // back.
    QTest::newRow("unticked without a save") << false << "01.20.05|";
    // A save while the box is ticked replaces the saved command, so unticking brings back the
    // override's own text.
    QTest::newRow("saved while ticked") << true << "01.33.0A|";
}

// MaxCurrentOverrideActive remembers what the last tick did, and a tick acts only where CheckBox12
// differs from it. On the way in it saves the edit's command and puts in "01.33.00|"; on the way
// out it puts the saved command back. Text, captions and colours change together.
void PeriodicTickTest::maxCurrentOverride() {
    QFETCH(bool, savedWhileTicked);
    QFETCH(QString, restored);
    MonitorWindow w;
    QLineEdit* edit = w.form.Edit19;
    QLabel* caption = w.form.StaticText8;

    // The window starts with the override taken as applied: the first tick puts the empty
    // saved command back into the still empty edit and leaves the override.
    QVERIFY(w.form.MaxCurrentOverrideActive);
    w.form.Timer1Timer();
    QVERIFY(!w.form.MaxCurrentOverrideActive);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(caption->text(), kRowCaption);
    QCOMPARE(textColor(caption, QPalette::WindowText), kLime);
    QCOMPARE(textColor(edit, QPalette::Text), kDarkGreen);

    edit->setText(QStringLiteral("01.20.05|"));
    w.form.Timer1Timer();
    QCOMPARE(edit->text(), QStringLiteral("01.20.05|"));

    w.form.CheckBox12->setChecked(true);
    w.form.Timer1Timer();
    QCOMPARE(caption->text(), kEntryPrompt);
    QCOMPARE(textColor(caption, QPalette::WindowText), kRed);
    QCOMPARE(edit->text(), QStringLiteral("01.33.00|"));
    QCOMPARE(textColor(edit, QPalette::Text), kRed);
    QCOMPARE(w.form.SavedMaxCurrentCommand, QStringLiteral("01.20.05|"));
    QVERIFY(w.form.MaxCurrentOverrideActive);

    // The user types the current into the third byte; later ticks leave the edit alone.
    edit->setText(QStringLiteral("01.33.0A|"));
    // If these ticks applied the override again, they would reset the third byte to 00 and save
    // "01.33.0A|" over the user's "01.20.05|".
    w.form.Timer1Timer();
    w.form.Timer1Timer();
    QCOMPARE(edit->text(), QStringLiteral("01.33.0A|"));
    QCOMPARE(w.form.SavedMaxCurrentCommand, QStringLiteral("01.20.05|"));

    if (savedWhileTicked)
        w.form.SavedMaxCurrentCommand = edit->text(); // what saving the configuration does

    w.form.CheckBox12->setChecked(false);
    // Unticking alone changes nothing; the edit is restored by the tick that follows.
    QCOMPARE(edit->text(), QStringLiteral("01.33.0A|"));
    w.form.Timer1Timer();
    QCOMPARE(edit->text(), restored);
    QCOMPARE(textColor(edit, QPalette::Text), kDarkGreen);
    QCOMPARE(caption->text(), kRowCaption);
    QCOMPARE(textColor(caption, QPalette::WindowText), kLime);
    QVERIFY(!w.form.MaxCurrentOverrideActive);

    // Once taken back, later ticks leave the user's command alone.
    edit->setText(QStringLiteral("01.44.02|"));
    w.form.Timer1Timer();
    QCOMPARE(edit->text(), QStringLiteral("01.44.02|"));
}

void PeriodicTickTest::overrideTickedAndUntickedBetweenTicksChangesNothing() {
    MonitorWindow w;
    // Uses up the override that the window starts with. Otherwise the tick below would take it
    // back and put the saved command into the edit.
    w.form.Timer1Timer();
    w.form.Edit19->setText(QStringLiteral("01.20.05|"));
    // A value different from the edit's shows a wrong step in either direction: applying the
    // override would overwrite it, taking it back would copy it into the edit.
    w.form.SavedMaxCurrentCommand = QStringLiteral("older");

    w.form.CheckBox12->setChecked(true);
    w.form.CheckBox12->setChecked(false);
    w.form.Timer1Timer();

    QCOMPARE(w.form.Edit19->text(), QStringLiteral("01.20.05|"));
    QCOMPARE(w.form.SavedMaxCurrentCommand, QStringLiteral("older"));
    QCOMPARE(w.form.StaticText8->text(), kRowCaption);
    QVERIFY(!w.form.MaxCurrentOverrideActive);
}

void PeriodicTickTest::errorEndsTheTickWhereItArises_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("first read fails") << "first read"
                                      << "Read failed" << QStringList{};
    // What the first read did stays done.
    QTest::newRow("second read fails") << "second read"
                                       << "Read failed" << QStringList{"E1!x"};
    // Both reads succeed with nothing waiting, and each logs an empty line before the read-outs
    // are converted.
    QTest::newRow("read-out does not convert")
        << "read-out"
        << "'4x' is not a valid floating point value" << QStringList{"", ""};
}

void PeriodicTickTest::errorEndsTheTickWhereItArises() {
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(QStringList, log);
    MonitorWindow w;
    // Leaves the override and disables Button33, so that a later step, if it ran, would visibly
    // apply the one and enable the other.
    w.form.Timer1Timer();
    w.setReadOuts(QStringLiteral("47.5"), QStringLiteral("2850"), QStringLiteral("1.2"));
    // Set up every later step so that it would leave a mark if it ran.
    w.form.CheckBox1->setChecked(true);
    w.form.CheckBox2->setChecked(true);
    w.form.CheckBox12->setChecked(true);
    w.form.Edit19->setText(QStringLiteral("01.20.05|"));
    // Starting from 0, the 1 expected below is the failing tick's own count.
    w.form.MonitorTickCount = 0;

    if (failure == QLatin1String("first read")) {
        w.connect();
        w.port->readError = message;
    } else if (failure == QLatin1String("second read")) {
        w.connect();
        ScriptedPort* port = w.port;
        // The error is set while the first read is being served, so that read still returns its
        // four bytes and the second one fails.
        port->stream = [port, message] {
            port->readError = message;
            return QByteArray("E1!x");
        };
    } else {
        w.connect();
        w.form.Label18->setText(QStringLiteral("4x"));
    }

    QCOMPARE(errorOf([&] { w.form.Timer1Timer(); }), message);

    // The tick is counted before the first read, so even a tick that fails there counts.
    QCOMPARE(w.form.MonitorTickCount, 1);
    QCOMPARE(w.form.Memo1->lines(), log);
    // "Label26" is the text the label starts with: no read got far enough to change it. "OK!"
    // comes from the first read's "E1!x".
    QCOMPARE(w.form.Label26->text(), log.contains("E1!x") ? "OK!" : "Label26");
    QVERIFY(w.form.Series2->trace().points().empty());
    QVERIFY(!w.port->writes.contains("1"));
    QVERIFY(!w.form.Button33->isEnabled());
    QCOMPARE(w.form.Edit19->text(), QStringLiteral("01.20.05|"));
    QCOMPARE(w.form.StaticText8->text(), kRowCaption);
    QVERIFY(!w.form.MaxCurrentOverrideActive);
}

void PeriodicTickTest::timerTickShowsItsErrorAndStartsAgain() {
    MonitorWindow w;
    w.connect();
    w.port->readError = QStringLiteral("Read failed");
    w.form.CheckBox2->setChecked(true);
    // Disabled by hand, so that the button becoming enabled proves that a tick got past its reads.
    w.form.Button33->setEnabled(false);

    fireTimer1(w.form);
    fireTimer1(w.form);
    // The dialog ends the message with a full stop, which the bare error does not have. Two
    // entries show that the first failure did not keep the second tick from running.
    QCOMPARE(w.dialogs.errors, (QStringList{"Read failed.", "Read failed."}));
    QCOMPARE(w.form.MonitorTickCount, 2);
    QVERIFY(!w.form.Button33->isEnabled());

    w.port->readError.clear();
    fireTimer1(w.form);
    QCOMPARE(w.dialogs.errors.size(), 2);
    // Failed reads leave no size here, so the two entries are both from the third tick.
    QCOMPARE(w.port->readSizes, (QList<int>{4, 4}));
    QVERIFY(w.form.Button33->isEnabled());
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, or the program would not link.
QTEST_MAIN(PeriodicTickTest)
#include "periodic_tick_test.moc"
