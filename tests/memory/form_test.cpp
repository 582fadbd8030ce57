// The board operations of the controller memory against a scripted board: exact requests,
// read sizes and what lands in the window.

#include "app/error_display.h"
#include "app/tform1.h"
#include "base/cp1251.h"
#include "command_edits.h"
#include "dialog_recorder.h"
#include "monitor/exchange_log_view.h"
#include "scripted_port.h"
#include "window_texts.h"
#include "window_timers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The window on a scripted port that is open, with the timers stopped so that nothing but
// the handler under test talks to the board.
struct Window {
    DialogRecorder dialogs;
    ScriptedPort* port = new ScriptedPort;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(port);

    Window() {
        stopTimers(*form);
        port->open();
        port->events.clear();
    }
};

// A reply to "Rk" as the board gives it: the packet after ">" and two characters, then the
// terminator as "7C", one character and the length in hex.
QByteArray flashReply(int k, const QByteArray& packet) {
    return "R" + QByteArray::number(k) + ">: " + packet + "7C " +
           QByteArray::number(packet.size() / 3 + 3, 16).rightJustified(2, '0');
}

// A typed packet of four bytes that names its stored command.
QByteArray packetOf(int k) {
    return QByteArray("0%1 06 00 %1%1 ").replace("%1", QByteArray::number(k));
}

} // namespace

class MemoryFormTest : public QObject {
    Q_OBJECT
private slots:
    void readPutsEachStoredCommandIntoItsRow();
    void readStopsAtAPortError();
    void writeSendsTheTenRequestsWithReadsSizedByTheirTexts();
    void writeOfAnEmptyForwardCommandSendsBarePrefixes();
    void addressShowsAtMostThreeCharactersAsRead_data();
    void addressShowsAtMostThreeCharactersAsRead();
};

void MemoryFormTest::readPutsEachStoredCommandIntoItsRow() {
    Window w;
    w.port->board = [](const QByteArray& request) {
        return flashReply(request.at(1) - '0', packetOf(request.at(1) - '0'));
    };
    // Each edit is set only after its reply is in the log: record the log's length then.
    QList<qsizetype> logLinesWhenSet;
    for (QLineEdit* edit : commandEdits(*w.form))
        QObject::connect(edit, &QLineEdit::textChanged, w.form.get(),
                         [&] { logLinesWhenSet << w.form->Memo1->lines().size(); });

    w.form->Button10Click();

    QByteArrayList requests;
    QStringList replies, texts;
    for (int k = 1; k <= 9; ++k) {
        requests << "R" + QByteArray::number(k);
        replies << QString::fromLatin1(flashReply(k, packetOf(k)));
        texts << QString::fromLatin1(packetOf(k)) + QLatin1Char('|');
    }
    QCOMPARE(w.port->writes, requests);
    QCOMPARE(w.port->readSizes, QList<int>(9, 40));
    QCOMPARE(w.form->Memo1->lines(), replies);
    // Stored command 5 is the set-frequency row (Edit17), 6 the read-frequency row (Edit8).
    QCOMPARE(w.form->Edit17->text(), QStringLiteral("05 06 00 55 |"));
    QCOMPARE(w.form->Edit8->text(), QStringLiteral("06 06 00 66 |"));
    QCOMPARE(commandTexts(*w.form), texts);
    QCOMPARE(logLinesWhenSet, (QList<qsizetype>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(w.form->Label20->text(), texts.first());
    QCOMPARE(w.form->Edit2->text(), QStringLiteral("NEW_CFG"));
    QVERIFY(w.dialogs.messages.isEmpty());
}

void MemoryFormTest::readStopsAtAPortError() {
    Window w;
    const QString failure = QStringLiteral("WriteFile function failed (win error code: 5)");
    w.port->board = [&](const QByteArray& request) {
        if (request == "R4")
            w.port->writeError = failure; // the adapter is gone from the next write on
        return flashReply(request.at(1) - '0', packetOf(request.at(1) - '0'));
    };
    QStringList old;
    for (int row = 1; row <= 9; ++row)
        old << QStringLiteral("old %1").arg(row);
    setCommandTexts(*w.form, old);

    // Through the button, as the user meets it: the error ends the read and is shown.
    w.form->Button10->click();

    QCOMPARE(w.dialogs.errors, QStringList{errorDisplayText(failure)});
    QCOMPARE(w.port->writes, (QByteArrayList{"R1", "R2", "R3", "R4"}));
    QCOMPARE(w.form->Memo1->lines().size(), 4);
    QStringList expected = old;
    for (int row = 1; row <= 4; ++row)
        expected[row - 1] = QString::fromLatin1(packetOf(row)) + QLatin1Char('|');
    // R4's reply came before the failing write of R5.
    QCOMPARE(commandTexts(*w.form), expected);
}

void MemoryFormTest::writeSendsTheTenRequestsWithReadsSizedByTheirTexts() {
    Window w;
    const QStringList texts = {
        QStringLiteral("01 |"),                      // link check
        QStringLiteral("02 06 00 01 00 01 |"),       // forward
        QStringLiteral("03 06 00 01 00 02 |"),       // backward, answered late below
        QStringLiteral("04 06 00 01 00 00 00 |"),    // stop
        QStringLiteral("05 06 00 02 |"),             // set frequency
        QStringLiteral("06 03 00 05 00 01 |"),       // read frequency
        QStringLiteral("07 03 00 06 00 01 00 01 |"), // read current
        QStringLiteral("08 06 00 22 |"),             // maximum current
        QStringLiteral("09 06 00 03 00 08"),         // alarm reset, without a final "|"
    };
    setCommandTexts(*w.form, texts);
    // The board echoes each text; to "WV" it sends two characters too many, which the
    // read of "WB" takes first.
    w.port->board = [](const QByteArray& request) {
        QByteArray reply = request.mid(2);
        if (request.startsWith("WV"))
            reply += "#!";
        if (request.startsWith("WB"))
            reply.clear();
        return reply;
    };

    w.form->Button33Click();

    const QList<int> rowOfStep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 2};
    const QByteArrayList prefixes = {"WC", "WV", "WB", "WN", "WM", "WF", "WG", "WH", "WJ", "WW"};
    QStringList events;
    for (int step = 0; step < 10; ++step) {
        const QString text = texts[rowOfStep[step] - 1];
        events << QStringLiteral("write ") + QString::fromLatin1(prefixes[step]) + text
               << QStringLiteral("read %1").arg(text.size());
    }
    QCOMPARE(w.port->events, events);

    QStringList log;
    for (int step = 0; step < 10; ++step)
        log << texts[rowOfStep[step] - 1];
    log[2] = QStringLiteral("#!");
    QCOMPARE(w.form->Memo1->lines(), log);
    QCOMPARE(commandTexts(*w.form), texts);
    QVERIFY(w.dialogs.messages.isEmpty());
}

void MemoryFormTest::writeOfAnEmptyForwardCommandSendsBarePrefixes() {
    Window w;
    setCommandTexts(*w.form,
                    {QStringLiteral("01 |"), QString(), QStringLiteral("03 |"),
                     QStringLiteral("04 |"), QStringLiteral("05 |"), QStringLiteral("06 |"),
                     QStringLiteral("07 |"), QStringLiteral("08 |"), QStringLiteral("09 |")});
    w.port->board = [](const QByteArray& request) { return request.mid(2); };

    w.form->Button33Click();

    QCOMPARE(w.port->writes, (QByteArrayList{"WC01 |", "WV", "WB03 |", "WN04 |", "WM05 |", "WF06 |",
                                             "WG07 |", "WH08 |", "WJ09 |", "WW"}));
    // Nothing is read, or waited for, after a bare prefix.
    QCOMPARE(w.port->readSizes, QList<int>(8, 4));
    QCOMPARE(w.port->virtualMs, qint64(0));
    QCOMPARE(w.form->Memo1->lines(),
             (QStringList{"01 |", "", "03 |", "04 |", "05 |", "06 |", "07 |", "08 |", "09 |", ""}));
}

void MemoryFormTest::addressShowsAtMostThreeCharactersAsRead_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("leftOver");
    QTest::newRow("three digits") << QByteArray("125") << QStringLiteral("125") << QByteArray();
    QTest::newRow("longer answer")
        << QByteArray("12345") << QStringLiteral("123") << QByteArray("45");
    QTest::newRow("short answer") << QByteArray(" 7") << QStringLiteral(" 7") << QByteArray();
    QTest::newRow("no answer") << QByteArray() << QString() << QByteArray();
    QTest::newRow("any bytes") << QByteArray("\x01\xC0\x00", 3)
                               << fromCp1251(QByteArray("\x01\xC0\x00", 3)) << QByteArray();
}

void MemoryFormTest::addressShowsAtMostThreeCharactersAsRead() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, label);
    QFETCH(QByteArray, leftOver);
    Window w;
    w.port->board = [&](const QByteArray&) { return answer; };

    w.form->Button6Click();

    QCOMPARE(w.port->writes, QByteArrayList{"A"});
    QCOMPARE(w.port->readSizes, QList<int>{3});
    QCOMPARE(w.form->Label12->text(), label);
    QCOMPARE(w.port->input, leftOver);
    QVERIFY(w.form->Memo1->lines().isEmpty());
}

QTEST_MAIN(MemoryFormTest)
#include "form_test.moc"
