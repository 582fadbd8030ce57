// The command rows through the window with a scripted board: exact requests, read sizes,
// log lines and reply codes, the read-outs, port failures, the row timers and the capitals
// of the first two command edits.

#include "console_fixture.h"
#include "dialog_recorder.h"
#include "error_of.h"
#include "scripted_port.h"

#include "base/app_error.h"
#include "base/cp1251.h"
#include "base/number_conversions.h"
#include "monitor/exchange_log_widget.h"

#include <QFocusEvent>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The window on a scripted board that answers every request with the same reply; all
// timers stopped, so that only what a test does happens.
struct Bench {
    DialogRecorder dialogs;
    ScriptedPort* port = new ScriptedPort;
    TForm1 form{port};
    QByteArray answer = "r: 01 F4";

    explicit Bench(bool open = true) {
        stopTimers(form);
        port->board = [this](const QByteArray&) { return answer; };
        if (open)
            port->open();
    }
};

struct CycleRow {
    const char* name;
    Row::Id row;
    void (TForm1::*tick)();
    QTimer* TForm1::*timer;
};

const CycleRow kCycleRows[] = {
    {"link check", Row::LinkCheck, &TForm1::Timer2Timer, &TForm1::Timer2},
    {"read frequency", Row::ReadFrequency, &TForm1::Timer3Timer, &TForm1::Timer3},
    {"read current", Row::ReadCurrent, &TForm1::Timer4Timer, &TForm1::Timer4},
};

} // namespace

class CommandRowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { setDecimalSeparator('.'); }

    void eachRowSendsItsCommandAndShowsTheCode();
    void readRowsShowFrequencySpeedAndCurrent_data();
    void readRowsShowFrequencySpeedAndCurrent();
    void readOutsUseTheUsersDecimalSeparator();
    void requestCarriesTheEditTextUnchanged_data();
    void requestCarriesTheEditTextUnchanged();
    void replyIsLoggedAsReadAndCut_data();
    void replyIsLoggedAsReadAndCut();
    void equalCodeLeavesTheReplyEditAlone();
    void portFailureEndsTheExchange();
    void tickReadsTheIntervalThenSendsWhenTicked();
    void tickRestartsTheTimerOnlyWhenThePeriodChanges();
    void timerTicksGoThroughTheErrorDisplay();
    void capitalsOnClickAndFocus_data();
    void capitalsOnClickAndFocus();
    void capitalsWriteBackOnlyAChangedText();
    void windowGoingRunsNoHandler_data();
    void windowGoingRunsNoHandler();
};

// Every send button with a reply edit: "TS" plus its own command edit, one read of 40, one
// log line, and the code in its own reply edit only.
void CommandRowsTest::eachRowSendsItsCommandAndShowsTheCode() {
    for (const SendRow& row : sendRows()) {
        if (row.readOut)
            continue;
        Bench bench;
        TForm1& form = bench.form;
        row.command(form)->setText(QStringLiteral("0106%1|").arg(QLatin1String(row.name).left(8)));
        const QStringList before = rowOutputs(form);

        row.button(form)->click();

        const QByteArray request = "TS" + toCp1251(row.command(form)->text());
        QCOMPARE(bench.port->writes, QByteArrayList{request});
        QCOMPARE(bench.port->readSizes, QList<int>{40});
        QCOMPARE(form.Memo1->lines(), QStringList{QStringLiteral("r: 01 F4")});
        QCOMPARE(row.reply(form)->text(), QStringLiteral("01F4"));
        // Nothing else changes: the other reply edits, Edit12, Edit21 and the read-outs.
        QStringList after = rowOutputs(form);
        QCOMPARE(after.count(QStringLiteral("01F4")), 1);
        after.replace(after.indexOf(QStringLiteral("01F4")), QStringLiteral("00"));
        QCOMPARE(after, before);
        QVERIFY(bench.dialogs.messages.isEmpty() && bench.dialogs.errors.isEmpty());
    }
}

void CommandRowsTest::readRowsShowFrequencySpeedAndCurrent_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("current");
    QTest::newRow("0") << QByteArray("r: 00 00") << "0"
                       << "0"
                       << "0";
    QTest::newRow("500") << QByteArray("r: 01 F4") << "5"
                         << "300"
                         << "0.274725274725275";
    QTest::newRow("1234") << QByteArray("r: 04 D2") << "12.34"
                          << "740.4"
                          << "0.678021978021978";
    QTest::newRow("1820") << QByteArray("r: 07 1C") << "18.2"
                          << "1092"
                          << "1";
    QTest::newRow("65535") << QByteArray("r: FF FF") << "655.35"
                           << "39320.99992"
                           << "36.0082417582418";
    QTest::newRow("lower-case hex") << QByteArray("r: ff ff") << "655.35"
                                    << "39320.99992"
                                    << "36.0082417582418";
    QTest::newRow("no reply") << QByteArray() << "0"
                              << "0"
                              << "0";
    QTest::newRow("leading digit only") << QByteArray("r: 1Z 99") << "0.01"
                                        << "0.6"
                                        << "0.000549450549450549";
    QTest::newRow("no marker") << QByteArray("xx07y1Cz") << "18.2"
                               << "1092"
                               << "1";
}

void CommandRowsTest::readRowsShowFrequencySpeedAndCurrent() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, frequency);
    QFETCH(QString, speed);
    QFETCH(QString, current);
    Bench bench;
    TForm1& form = bench.form;
    bench.answer = reply;
    form.Edit8->setText(QStringLiteral("010300010001|"));
    form.Edit18->setText(QStringLiteral("010300020001|"));

    form.BitBtn3->click();
    QCOMPARE(form.Label18->text(), frequency);
    QCOMPARE(form.Label15->text(), speed);
    QCOMPARE(form.Label23->text(), QStringLiteral("0"));

    form.BitBtn4->click();
    QCOMPARE(form.Label23->text(), current);
    QCOMPARE(form.Label18->text(), frequency);

    QCOMPARE(bench.port->writes, (QByteArrayList{"TS010300010001|", "TS010300020001|"}));
    QCOMPARE(form.Memo1->lines(), QStringList(2, fromCp1251(reply)));
    // The read rows' own reply edits are never written.
    QCOMPARE(form.Edit12->text(), QStringLiteral("00"));
    QCOMPARE(form.Edit21->text(), QStringLiteral("00"));
}

void CommandRowsTest::readOutsUseTheUsersDecimalSeparator() {
    setDecimalSeparator(',');
    Bench bench;
    bench.answer = "r: 04 D2";
    bench.form.BitBtn3Click();
    bench.form.BitBtn4Click();
    QCOMPARE(bench.form.Label18->text(), QStringLiteral("12,34"));
    QCOMPARE(bench.form.Label15->text(), QStringLiteral("740,4"));
    QCOMPARE(bench.form.Label23->text(), QStringLiteral("0,678021978021978"));
}

void CommandRowsTest::requestCarriesTheEditTextUnchanged_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("empty link check") << int(Row::LinkCheck) << QString() << QByteArray("TS");
    QTest::newRow("empty alarm reset") << int(Row::AlarmReset) << QString() << QByteArray("TS");
    QTest::newRow("lower case kept")
        << int(Row::Backward) << QStringLiteral("ab|") << QByteArray("TSab|");
    QTest::newRow("no bar, 30 digits")
        << int(Row::SetFrequency) << QStringLiteral("0123456789ABCDEF0123456789ABCD")
        << QByteArray("TS0123456789ABCDEF0123456789ABCD");
    QTest::newRow("odd digits, blanks")
        << int(Row::Stop) << QStringLiteral(" 1 2 3|| ") << QByteArray("TS 1 2 3|| ");
    QTest::newRow("Cyrillic as Windows-1251")
        << int(Row::MaxCurrent) << QStringLiteral("ЁЖ|") << QByteArray("TS\xA8\xC6|");
    QTest::newRow("forward row as it stands")
        << int(Row::Forward) << QStringLiteral("ab|") << QByteArray("TSab|");
}

// The command goes out exactly as the edit holds it: no check, no conversion, nothing
// appended. (Edit4 is put into capitals by its focus and click handlers, not by the send.)
void CommandRowsTest::requestCarriesTheEditTextUnchanged() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QByteArray, request);
    Bench bench;
    const SendRow& r = sendRow(Row::Id(row));
    r.command(bench.form)->setText(text);
    r.button(bench.form)->click();
    QCOMPARE(bench.port->writes, QByteArrayList{request});
    QVERIFY(bench.dialogs.messages.isEmpty() && bench.dialogs.errors.isEmpty());
}

void CommandRowsTest::replyIsLoggedAsReadAndCut_data() {
    QTest::addColumn<QByteArray>("sent");   // what the board sends after the request
    QTest::addColumn<QByteArray>("logged"); // what the read takes
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    QTest::newRow("no marker") << QByteArray("ABCDEFGH") << QByteArray("ABCDEFGH") << "CDFG";
    QTest::newRow("short") << QByteArray("r: 1") << QByteArray("r: 1") << "1";
    QTest::newRow("marker twice") << QByteArray("..r: 12 34 r: 56 78")
                                  << QByteArray("..r: 12 34 r: 56 78") << "1234";
    QTest::newRow("Cyrillic bytes")
        << QByteArray("\xC0r: \xC1\xC2 F4\x98") << QByteArray("\xC0r: \xC1\xC2 F4\x98")
        << QStringLiteral("БВF4");
    // Only 40 characters are read; the marker beyond them does not count.
    const QByteArray longReply = QByteArray(40, 'x') + "r: 01 F4";
    QTest::newRow("longer than 40") << longReply << longReply.left(40) << "xxxx";
}

void CommandRowsTest::replyIsLoggedAsReadAndCut() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, logged);
    QFETCH(QString, code);
    Bench bench;
    bench.answer = sent;
    bench.form.Memo1->appendLine(QStringLiteral("earlier line"));
    bench.form.BitBtn2->click();
    QCOMPARE(bench.port->reads, QByteArrayList{logged});
    QCOMPARE(bench.form.Memo1->lines(),
             (QStringList{QStringLiteral("earlier line"), fromCp1251(logged)}));
    QCOMPARE(bench.form.Edit5->text(), code);
}

// The reply edit is rewritten only when the code differs: what the engineer typed into it
// keeps its undo history when the board answers the same.
void CommandRowsTest::equalCodeLeavesTheReplyEditAlone() {
    Bench bench;
    bench.form.Edit5->clear();
    QTest::keyClicks(bench.form.Edit5, QStringLiteral("01F4"));
    QVERIFY(bench.form.Edit5->isUndoAvailable());
    bench.form.BitBtn2Click();
    QCOMPARE(bench.form.Edit5->text(), QStringLiteral("01F4"));
    QVERIFY(bench.form.Edit5->isUndoAvailable());

    bench.answer = "r: 00 01";
    bench.form.BitBtn2Click();
    QCOMPARE(bench.form.Edit5->text(), QStringLiteral("0001"));
}

// A failing write or read ends the exchange where it happens; the error reaches the error
// display, the cycle stays ticked and nothing is logged or shown.
void CommandRowsTest::portFailureEndsTheExchange() {
    for (const bool failWrite : {true, false}) {
        Bench bench;
        TForm1& form = bench.form;
        const QString failure =
            failWrite ? QStringLiteral("WriteFile function failed (win error code: 5)")
                      : QStringLiteral("ReadFile function failed (win error code: 5)");
        (failWrite ? bench.port->writeError : bench.port->readError) = failure;
        form.CheckBox3->setChecked(true);
        form.Edit1->setText(QStringLiteral("01|"));

        QCOMPARE(errorOf([&] { form.BitBtn2Click(); }), failure);
        form.BitBtn2->click();
        QCOMPARE(bench.dialogs.errors, QStringList{failure});

        QCOMPARE(bench.port->writes, failWrite ? QByteArrayList{} : QByteArrayList(2, "TS01|"));
        QVERIFY(form.Memo1->lines().isEmpty());
        QCOMPARE(form.Edit5->text(), QStringLiteral("00"));
        QVERIFY(form.CheckBox3->isChecked());
    }
}

// A tick converts its interval edit first (failing also with the cycle unticked), sets the
// period, and sends only when the row's cycle is ticked.
void CommandRowsTest::tickReadsTheIntervalThenSendsWhenTicked() {
    for (const CycleRow& row : kCycleRows) {
        Bench bench;
        TForm1& form = bench.form;
        QTimer* timer = form.*row.timer;
        const CommandRow controls = form.commandRow(row.row);
        QLineEdit* interval = controls.interval;
        QCheckBox* box = controls.cycle;
        controls.command->setText(QStringLiteral("CMD|"));
        auto tick = [&] { return errorOf([&] { (form.*row.tick)(); }); };
        QCOMPARE(timer->interval(), 200);

        const struct {
            const char* text;
            bool ticked;
            const char* error; // empty when the tick goes through
            int period;        // the timer's period afterwards
            int writes;        // requests sent so far
        } steps[] = {
            {"abc", true, "'abc' is not a valid integer value", 200, 0},
            {"", false, "'' is not a valid integer value", 200, 0},
            {"300", false, "", 300, 0},
            {"300", true, "", 300, 1},
            {"0", true, "The interval '0' is out of range: 1 to 2147483647 ms", 300, 1},
            {"-5", true, "The interval '-5' is out of range: 1 to 2147483647 ms", 300, 1},
            {"$FFFFFFFF", true, "The interval '$FFFFFFFF' is out of range: 1 to 2147483647 ms", 300,
             1},
            {" $1F4", true, "", 500, 2},
            {"0x3E8", false, "", 1000, 2},
        };
        for (const auto& step : steps) {
            const QString where = QStringLiteral("%1, interval '%2'").arg(row.name, step.text);
            interval->setText(QString::fromLatin1(step.text));
            box->setChecked(step.ticked);
            QVERIFY2(tick() == QString::fromLatin1(step.error), qPrintable(where));
            QVERIFY2(timer->interval() == step.period, qPrintable(where));
            QVERIFY2(bench.port->writes.size() == step.writes, qPrintable(where));
        }
        QCOMPARE(bench.port->writes.value(0), QByteArray("TSCMD|"));
        QVERIFY(!timer->isActive()); // a stopped timer is not started by its edit
    }
}

// A running timer with a new period starts anew, so the next tick comes one new period
// later; the same period leaves it running undisturbed.
void CommandRowsTest::tickRestartsTheTimerOnlyWhenThePeriodChanges() {
    Bench bench;
    TForm1& form = bench.form;
    // A coarse timer may fire up to 5 % late, which would blur the remaining times below.
    form.Timer3->setTimerType(Qt::PreciseTimer);
    form.Timer3->start();
    form.Edit30->setText(QStringLiteral("20000"));
    form.Timer3Timer();
    QVERIFY(form.Timer3->isActive());
    QCOMPARE(form.Timer3->interval(), 20000);
    QTest::qWait(150);

    form.Timer3Timer();
    QVERIFY2(form.Timer3->remainingTime() <= 19900, "an equal period restarted the timer");

    form.Edit30->setText(QStringLiteral("30000"));
    form.Timer3Timer();
    QCOMPARE(form.Timer3->interval(), 30000);
    QVERIFY(form.Timer3->remainingTime() > 29000);
    QCOMPARE(form.Timer2->interval(), 200); // the other rows keep their own period
    QCOMPARE(form.Timer4->interval(), 200);
}

// Through the real timers: a refused interval reaches the error display on its own tick,
// the same error does not stack boxes while one is open, and the row cycles again as soon
// as the edit holds a valid period.
void CommandRowsTest::timerTicksGoThroughTheErrorDisplay() {
    Bench bench;
    TForm1& form = bench.form;
    form.Edit29->setText(QStringLiteral("0"));
    form.CheckBox3->setChecked(true);
    bool waited = false;
    bench.dialogs.whileOpen = [&] {
        if (!waited) {
            waited = true;
            QTest::qWait(600); // about three ticks fall due while the box is open
        }
    };
    form.Timer2->start(200);
    QVERIFY(QTest::qWaitFor([&] { return waited; }, 5000));
    QCOMPARE(bench.dialogs.errors,
             QStringList{QStringLiteral("The interval '0' is out of range: 1 to 2147483647 ms.")});
    QVERIFY(bench.port->writes.isEmpty());
    QCOMPARE(form.Timer2->interval(), 200);

    form.Edit29->setText(QStringLiteral("40"));
    QVERIFY(QTest::qWaitFor([&] { return bench.port->writes.size() >= 3; }, 5000));
    QCOMPARE(form.Timer2->interval(), 40);
    QCOMPARE(bench.port->writes.first(), QByteArray("TS"));
}

void CommandRowsTest::capitalsOnClickAndFocus_data() {
    QTest::addColumn<int>("edit"); // 1: Edit1, 4: Edit4, 3: Edit3
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("capitals");
    for (const int edit : {1, 4}) {
        for (const char* how : {"focus in", "focus out", "click"})
            QTest::newRow(qPrintable(QStringLiteral("Edit%1 %2").arg(edit).arg(how)))
                << edit << QString::fromLatin1(how) << true;
        QTest::newRow(qPrintable(QStringLiteral("Edit%1 dragged out").arg(edit)))
            << edit << QStringLiteral("dragged out") << false;
    }
    QTest::newRow("Edit3 keeps its case") << 3 << QStringLiteral("focus out") << false;
}

void CommandRowsTest::capitalsOnClickAndFocus() {
    QFETCH(int, edit);
    QFETCH(QString, how);
    QFETCH(bool, capitals);
    Bench bench;
    QLineEdit* target = edit == 1   ? bench.form.Edit1
                        : edit == 4 ? bench.form.Edit4
                                    : bench.form.Edit3;
    const QString typed = QStringLiteral("ab|01 жёfф");
    target->setText(typed);

    if (how == QLatin1String("focus in") || how == QLatin1String("focus out")) {
        QFocusEvent event(how == QLatin1String("focus in") ? QEvent::FocusIn : QEvent::FocusOut,
                          Qt::MouseFocusReason);
        QApplication::sendEvent(target, &event);
    } else if (how == QLatin1String("click")) {
        QTest::mouseClick(target, Qt::LeftButton);
    } else {
        // Pressed over the edit, let go outside it: no click.
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-20, 5));
    }
    QCOMPARE(target->text(), capitals ? QStringLiteral("AB|01 ЖЁFФ") : typed);
}

// The text is written back only when it changed, so an edit already in capitals keeps its
// undo history and its cursor.
void CommandRowsTest::capitalsWriteBackOnlyAChangedText() {
    Bench bench;
    QLineEdit* edit = bench.form.Edit4;
    QTest::keyClicks(edit, QStringLiteral("AB|"));
    edit->setCursorPosition(1);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    QVERIFY(edit->isUndoAvailable());
    QCOMPARE(edit->cursorPosition(), 1);

    QTest::keyClicks(edit, QStringLiteral("cd"));
    QApplication::sendEvent(edit, &out);
    QCOMPARE(edit->text(), QStringLiteral("ACDB|"));
    QCOMPARE(edit->cursorPosition(), 3);
}

void CommandRowsTest::windowGoingRunsNoHandler_data() {
    QTest::addColumn<int>("edit");
    QTest::newRow("Edit1") << 1;
    QTest::newRow("Edit4") << 4;
}

// A window going away hides itself, takes the focus from its controls and deletes them, and
// each of these sends the controls events while the window is no longer whole: none of its
// handlers may run then. The edit that had the focus keeps its text in small letters.
void CommandRowsTest::windowGoingRunsNoHandler() {
    QFETCH(int, edit);
    auto bench = std::make_unique<Bench>();
    bench->form.show();
    bench->form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&bench->form));
    QLineEdit* target = edit == 1 ? bench->form.Edit1 : bench->form.Edit4;
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    target->setText(QStringLiteral("ab|"));

    QStringList written;
    connect(target, &QLineEdit::textChanged, this, [&](const QString& text) { written << text; });
    bench.reset();
    QCOMPARE(written, QStringList());
}

QTEST_MAIN(CommandRowsTest)
#include "form_test.moc"
