// The command rows end to end: the window with the real serial port on a pseudo-terminal,
// driven with the mouse and the keyboard as an engineer would.

#include "console_fixture.h"
#include "dialog_recorder.h"
#include "port_name.h"
#include "pty_peer.h"

#include "base/number_conversions.h"
#include "link/exchange_port.h"
#include "monitor/exchange_log_widget.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// A board on the far end of a pseudo-terminal that answers every "TS" request with a full
// 40-character line carrying the given code; the window's timers are stopped until a test
// starts the one it needs.
struct LineBench {
    PtyPeer peer;
    DialogRecorder dialogs;
    TForm1 form;
    QByteArray answer = fullReply("r: 01 F4");

    explicit LineBench(bool open = true) {
        stopTimers(form);
        peer.setResponder([this](const QByteArray& request) {
            return request.startsWith("TS") ? answer : QByteArray();
        });
        setPortName(*form.ComPort1, peer.slavePath());
        if (open)
            form.ComPort1->open();
        form.show();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("the window did not become active");
    }

    // Requests the board got with exactly this text.
    int count(const QByteArray& request) const { return int(peer.requests().count(request)); }
};

} // namespace

class CommandRowsLineTest : public QObject {
    Q_OBJECT
private slots:
    void init() { setDecimalSeparator('.'); }

    void rowRequestsAndLogOverTheLine();
    void typedCommandsGoOutAsTheEditsShowThem();
    void readRowsOverTheLine();
    void shortReplyIsLoggedAfterTheReadTimesOut();
    void closedPortUnticksTheRowsBoxAndWarnsOnce_data();
    void closedPortUnticksTheRowsBoxAndWarnsOnce();
    void closedPortCycleWarnsOnlyOnce();
    void cycleRunsAtTheChangedPeriod();
    void refusedPeriodKeepsTheOldOneUntilTheEditIsValid();
};

void CommandRowsLineTest::rowRequestsAndLogOverTheLine() {
    LineBench bench;
    QTest::mouseClick(bench.form.BitBtn2, Qt::LeftButton);
    QCOMPARE(bench.peer.requests(), QByteArrayList{"TS"}); // empty edit: "TS" alone
    QCOMPARE(bench.form.Edit5->text(), QStringLiteral("01F4"));
    QCOMPARE(bench.form.Memo1->lines(), QStringList{QString::fromLatin1(bench.answer)});

    bench.answer = fullReply("\xC6r: 00 64");
    bench.form.Edit17->setText(QStringLiteral("0106000100C8|"));
    QTest::mouseClick(bench.form.BitBtn5, Qt::LeftButton);
    QCOMPARE(bench.peer.requests().value(1), QByteArray("TS0106000100C8|"));
    QCOMPARE(bench.form.Edit11->text(), QStringLiteral("0064"));
    QCOMPARE(bench.form.Memo1->lines().value(1),
             QStringLiteral("Жr: 00 64") + QString(31, QLatin1Char('.')));
    // The set-frequency row turns nothing into read-outs.
    QCOMPARE(bench.form.Label18->text(), QStringLiteral("0"));
    QCOMPARE(bench.form.Label15->text(), QStringLiteral("0"));
}

// Typed into the forward row, "ab|" is in capitals once the focus leaves the edit for the
// send button; the backward row sends what was typed.
void CommandRowsLineTest::typedCommandsGoOutAsTheEditsShowThem() {
    LineBench bench;
    TForm1& form = bench.form;

    QTest::mouseClick(form.Edit4, Qt::LeftButton);
    QTest::keyClicks(form.Edit4, QStringLiteral("ab|"));
    QCOMPARE(form.Edit4->text(), QStringLiteral("ab|"));
    QTest::mouseClick(form.BitBtn8, Qt::LeftButton);
    QCOMPARE(form.Edit4->text(), QStringLiteral("AB|"));

    QTest::mouseClick(form.Edit3, Qt::LeftButton);
    QTest::keyClicks(form.Edit3, QStringLiteral("ab|"));
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);

    QVERIFY(bench.peer.waitForRequests(2, 2000));
    QCOMPARE(bench.peer.requests(), (QByteArrayList{"TSAB|", "TSab|"}));
    QCOMPARE(form.Edit9->text(), QStringLiteral("01F4"));
    QCOMPARE(form.Edit10->text(), QStringLiteral("01F4"));
}

void CommandRowsLineTest::readRowsOverTheLine() {
    LineBench bench;
    TForm1& form = bench.form;
    form.Edit8->setText(QStringLiteral("010300010001|"));
    form.Edit18->setText(QStringLiteral("010300020001|"));
    bench.answer = fullReply("r: FF FF");
    QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn4, Qt::LeftButton);
    QCOMPARE(bench.peer.requests(), (QByteArrayList{"TS010300010001|", "TS010300020001|"}));
    QCOMPARE(form.Label18->text(), QStringLiteral("655.35"));
    QCOMPARE(form.Label15->text(), QStringLiteral("39320.99992"));
    QCOMPARE(form.Label23->text(), QStringLiteral("36.0082417582418"));
    QCOMPARE(form.Edit12->text(), QStringLiteral("00"));
    QCOMPARE(form.Edit21->text(), QStringLiteral("00"));
}

// A reply shorter than 40 characters is taken whole when the read's time-out runs out.
void CommandRowsLineTest::shortReplyIsLoggedAfterTheReadTimesOut() {
    LineBench bench;
    bench.answer = "r: 1";
    QElapsedTimer clock;
    clock.start();
    bench.form.BitBtn2Click();
    QVERIFY(clock.elapsed() >= 300); // the 410 ms time-out, with room for a coarse clock
    QCOMPARE(bench.form.Memo1->lines(), QStringList{QStringLiteral("r: 1")});
    QCOMPARE(bench.form.Edit5->text(), QStringLiteral("1"));
}

void CommandRowsLineTest::closedPortUnticksTheRowsBoxAndWarnsOnce_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < sendRows().size(); ++i)
        QTest::newRow(sendRows()[i].name) << int(i);
}

// Each send button with the port closed (after an open and a close): its row's box, or the
// link-check row's for the test window, is unticked and one warning shows; nothing goes on
// the line and nothing else changes.
void CommandRowsLineTest::closedPortUnticksTheRowsBoxAndWarnsOnce() {
    QFETCH(int, row);
    const SendRow& r = sendRows()[size_t(row)];
    LineBench bench;
    TForm1& form = bench.form;
    form.Button1Click();
    QVERIFY(!form.ComPort1->connected());
    for (QCheckBox* box : cycleBoxes(form))
        box->setChecked(true);
    r.command(form)->setText(QStringLiteral("0106|"));
    const QStringList outputs = rowOutputs(form);

    QTest::mouseClick(r.button(form), Qt::LeftButton);

    QCOMPARE(bench.dialogs.messages, QStringList{kNotConnectedWarning});
    QVERIFY(bench.dialogs.errors.isEmpty());
    for (QCheckBox* box : cycleBoxes(form))
        QCOMPARE(box->isChecked(), box != r.cycleBox(form));
    QCOMPARE(rowOutputs(form), outputs);
    QVERIFY(form.Memo1->lines().isEmpty());
    QTest::qWait(20);
    QVERIFY(bench.peer.received().isEmpty());
}

// A cycle left ticked at a closed port warns once: its first tick unticks it. And a press of
// a test-window button unticks the link-check row's box before its warning, so the ticks of
// that row that fall due while the warning is open neither send nor warn again.
void CommandRowsLineTest::closedPortCycleWarnsOnlyOnce() {
    LineBench bench(false);
    TForm1& form = bench.form;
    bool boxOpen = false;
    bench.dialogs.whileOpen = [&] {
        if (boxOpen)
            return;
        boxOpen = true;
        QTest::qWait(400);
        boxOpen = false;
    };

    form.CheckBox9->setChecked(true);
    form.CheckBox8->setChecked(true);
    form.Edit31->setText(QStringLiteral("50"));
    form.Timer4->start(50);
    QTest::qWait(600);
    form.Timer4->stop();
    QCOMPARE(bench.dialogs.messages, QStringList{kNotConnectedWarning});
    QVERIFY(!form.CheckBox9->isChecked());
    QVERIFY(form.CheckBox8->isChecked()); // its timer has not ticked

    bench.dialogs.messages.clear();
    form.CheckBox3->setChecked(true);
    form.CheckBox9->setChecked(true);
    form.Edit29->setText(QStringLiteral("50"));
    form.Timer2->start(100); // falls due while the warning is open
    QTest::mouseClick(form.BitBtn7, Qt::LeftButton);
    QTest::qWait(200);
    form.Timer2->stop();
    QCOMPARE(bench.dialogs.messages, QStringList{kNotConnectedWarning});
    QVERIFY(!form.CheckBox3->isChecked());
    QVERIFY(form.CheckBox8->isChecked() && form.CheckBox9->isChecked());
    QVERIFY(bench.peer.received().isEmpty());
}

// The read-current row at a period of 50 ms runs about ten times as often as the
// read-frequency row, which keeps the 500 ms of its own edit.
void CommandRowsLineTest::cycleRunsAtTheChangedPeriod() {
    LineBench bench;
    TForm1& form = bench.form;
    form.Edit8->setText(QStringLiteral("f|"));
    form.Edit18->setText(QStringLiteral("I|"));
    form.Edit31->setText(QStringLiteral("50"));
    form.CheckBox8->setChecked(true);
    form.CheckBox9->setChecked(true);
    form.Timer3->start(200);
    form.Timer4->start(200);

    QVERIFY(QTest::qWaitFor([&] { return bench.count("TSI|") >= 12; }, 10000));
    form.Timer3->stop();
    form.Timer4->stop();
    QCOMPARE(form.Timer4->interval(), 50);
    QCOMPARE(form.Timer3->interval(), 500);
    const int current = bench.count("TSI|");
    const int frequency = bench.count("TSf|");
    QVERIFY2(frequency >= 1 && frequency * 3 <= current,
             qPrintable(QStringLiteral("%1 frequency, %2 current").arg(frequency).arg(current)));
    QCOMPARE(bench.peer.requests().size(), current + frequency);
    QCOMPARE(form.Label23->text(), QStringLiteral("0.274725274725275"));
}

// "0" as the link-check row's interval: every tick reports it and sends nothing, the timer
// keeps its period and keeps running, and a valid number brings the cycle back.
void CommandRowsLineTest::refusedPeriodKeepsTheOldOneUntilTheEditIsValid() {
    LineBench bench;
    TForm1& form = bench.form;
    form.Edit29->setText(QStringLiteral("0"));
    form.CheckBox3->setChecked(true);
    form.Timer2->start(200);

    QVERIFY(QTest::qWaitFor([&] { return bench.dialogs.errors.size() >= 2; }, 5000));
    for (const QString& error : bench.dialogs.errors)
        QCOMPARE(error, QStringLiteral("The interval '0' is out of range: 1 to 2147483647 ms."));
    QCOMPARE(form.Timer2->interval(), 200);
    QVERIFY(form.Timer2->isActive());
    QVERIFY(bench.peer.received().isEmpty());

    form.Edit29->setText(QStringLiteral("60"));
    QVERIFY(QTest::qWaitFor([&] { return bench.count("TS") >= 3; }, 5000));
    QCOMPARE(form.Timer2->interval(), 60);
    QVERIFY(form.CheckBox3->isChecked());
    QCOMPARE(form.Edit5->text(), QStringLiteral("01F4"));
}

QTEST_MAIN(CommandRowsLineTest)
#include "board_test.moc"
