// The board operations of the controller memory end to end: the window on the real serial
// link, with a board at the far end of a pseudo-terminal.

#include "app/tform1.h"
#include "base/cp1251.h"
#include "command_edits.h"
#include "dialog_recorder.h"
#include "monitor/exchange_log_view.h"
#include "port_name.h"
#include "pty_peer.h"
#include "scripted_port.h"
#include "window_texts.h"
#include "window_timers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

using Responder = std::function<QByteArray(const QByteArray&)>;

// The window with its timers stopped, on the real serial link opened to a pseudo-terminal,
// or on a scripted port when the test wants the same board without a line in between.
struct Window {
    DialogRecorder dialogs;
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<TForm1> form;

    Window() : Window(true, {}) {}
    Window(bool overLine, const Responder& board) {
        ExchangePort* port = nullptr;
        if (overLine) {
            peer = std::make_unique<PtyPeer>();
            if (board)
                peer->setResponder(board);
        } else {
            auto* scripted = new ScriptedPort;
            scripted->board = board;
            port = scripted;
        }
        form = std::make_unique<TForm1>(port);
        stopTimers(*form);
        if (peer)
            setPortName(*form->ComPort1, peer->slavePath());
        form->ComPort1->open();
    }
    ~Window() { form.reset(); } // the port closes before its far end goes
};

QStringList numbered(const QString& pattern) {
    QStringList texts;
    for (int row = 1; row <= 9; ++row)
        texts << pattern.arg(row);
    return texts;
}

// A board that keeps in its Flash ROM what it is written and shows it again on "R1".."R9":
// after ">" and two characters the packet, then "7C", one character and the length in hex.
// Its answers to a read are padded to the 40 characters the read takes, and it echoes every
// write, so that no read waits for its time-out. It runs on the peer's thread.
class StoringBoard {
public:
    explicit StoringBoard(QByteArrayList commands) : m_stored(std::move(commands)) {}

    QByteArray answer(const QByteArray& request) {
        static const QByteArrayList writePrefixes = {"WC", "WV", "WB", "WN", "WM",
                                                     "WF", "WG", "WH", "WJ"};
        std::lock_guard lock(m_mutex);
        m_requests << request;
        if (request.size() == 2 && request[0] == 'R' && request[1] >= '1' && request[1] <= '9') {
            const QByteArray packet = m_stored[request[1] - '1'].chopped(1); // without "|"
            const QByteArray length =
                QByteArray::number(packet.size() / 3 + 3, 16).toUpper().rightJustified(2, '0');
            return (request + ">: " + packet + "7C " + length).leftJustified(40, '.');
        }
        if (const qsizetype slot = writePrefixes.indexOf(request.left(2)); slot >= 0)
            m_stored[slot] = request.mid(2); // "WW" is the board's business: kept nowhere
        return request.mid(2);
    }
    QByteArrayList stored() const {
        std::lock_guard lock(m_mutex);
        return m_stored;
    }
    QByteArrayList requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    QByteArrayList m_stored;
    QByteArrayList m_requests;
};

// Nine stored packets that hold every byte value between them, control bytes and the
// upper half included, in an order in which no "7C" forms inside a packet. Lower-case
// letters fall into the first one, whose edit turns typed letters into capitals.
QByteArrayList everyByteValueInNinePackets() {
    QByteArray values;
    for (int i = 0; i < 256; ++i)
        values += char((0x60 + i) & 0xFF);
    values += "\x60\x61"; // 258 = 8 x 30 + 18: whole three-character bytes in each packet
    QByteArrayList packets;
    for (int k = 0; k < 9; ++k)
        packets << values.mid(30 * k, 30) + '|';
    return packets;
}

} // namespace

class MemoryBoardTest : public QObject {
    Q_OBJECT
private slots:
    void readFromASilentBoardLeavesBareTerminators();
    void readWithOneAnswerIsNotReported();
    void writeThenReadBackShowsWhatWasWritten_data();
    void writeThenReadBackShowsWhatWasWritten();
    void addressOverTheLine_data();
    void addressOverTheLine();
    void operationsAtAClosedPortOnlyWarn_data();
    void operationsAtAClosedPortOnlyWarn();
};

void MemoryBoardTest::readFromASilentBoardLeavesBareTerminators() {
    Window w;
    setCommandTexts(*w.form, numbered(QStringLiteral("0%1 |")));
    QElapsedTimer clock;
    clock.start();

    w.form->Button10Click();

    const qint64 elapsed = clock.elapsed();
    QCOMPARE(commandTexts(*w.form), QStringList(9, QStringLiteral("|")));
    QCOMPARE(w.form->Label20->text(), QStringLiteral("|"));
    QCOMPARE(w.form->Memo1->lines(), QStringList(9, QString()));
    QVERIFY(w.peer->waitForBytes(18, 2000));
    QCOMPARE(w.peer->received(), QByteArray("R1R2R3R4R5R6R7R8R9"));
    // Each read asked for 40 characters and so waited its 410 ms.
    QVERIFY2(elapsed >= 3000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The nine bare terminators are not left to be taken for the board's commands.
    QCOMPARE(w.dialogs.messages,
             QStringList{silentBoardText(w.peer->slavePath()) +
                         QStringLiteral("\nВ полях команд теперь только «|»: не записывайте их "
                                        "в контроллер.")});
}

// A board that answers even one of the nine reads is a board that is there: no message.
void MemoryBoardTest::readWithOneAnswerIsNotReported() {
    Window w(true, [](const QByteArray& request) {
        return request == "R7" ? QByteArray("R7>  01.03.00.27.00.01.7C 09") : QByteArray();
    });
    w.form->Button10Click();
    QCOMPARE(w.form->Edit18->text(), QStringLiteral("01.03.00.27.00.01.|"));
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("|"));
    QVERIFY(w.dialogs.messages.isEmpty());
}

void MemoryBoardTest::writeThenReadBackShowsWhatWasWritten_data() {
    QTest::addColumn<bool>("overLine");
    QTest::newRow("scripted board") << false;
    QTest::newRow("board on the line") << true;
}

void MemoryBoardTest::writeThenReadBackShowsWhatWasWritten() {
    QFETCH(bool, overLine);
    const QByteArrayList packets = everyByteValueInNinePackets();
    StoringBoard board(packets);
    Window w(overLine, [&](const QByteArray& request) { return board.answer(request); });
    QStringList texts;
    for (const QByteArray& packet : packets)
        texts << fromCp1251(packet);

    w.form->Button10Click();
    QCOMPARE(commandTexts(*w.form), texts);
    QCOMPARE(w.form->Label20->text(), texts.first());

    const QString setFrequency = QStringLiteral("01 06 00 01 00 64 |");
    w.form->Edit17->setText(setFrequency);
    w.form->Button33Click();
    setCommandTexts(*w.form, QStringList(9, QStringLiteral("junk")));
    w.form->Button10Click();

    texts[4] = setFrequency;
    QCOMPARE(commandTexts(*w.form), texts);
    QByteArrayList stored = packets;
    stored[4] = setFrequency.toLatin1();
    QCOMPARE(board.stored(), stored);

    // What went on the line: each command goes back as the very bytes the board sent.
    QByteArrayList requests;
    for (int k = 1; k <= 9; ++k)
        requests << "R" + QByteArray::number(k);
    const QByteArrayList prefixes = {"WC", "WV", "WB", "WN", "WM", "WF", "WG", "WH", "WJ"};
    QByteArrayList writes;
    for (int k = 0; k < 9; ++k)
        writes << prefixes[k] + stored[k];
    writes << "WW" + stored[1];
    QCOMPARE(board.requests(), requests + writes + requests);
    if (w.peer)
        QCOMPARE(w.peer->received(), (requests + writes + requests).join());
}

void MemoryBoardTest::addressOverTheLine_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("label");
    QTest::newRow("five characters") << QByteArray("12345") << QStringLiteral("123");
    QTest::newRow("no answer") << QByteArray() << QString();
}

void MemoryBoardTest::addressOverTheLine() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, label);
    Window w;
    w.peer->setResponder([&](const QByteArray&) { return answer; });

    w.form->Button6Click();

    QCOMPARE(w.form->Label12->text(), label);
    QCOMPARE(w.peer->received(), QByteArray("A"));
    QVERIFY(w.form->Memo1->lines().isEmpty());
}

void MemoryBoardTest::operationsAtAClosedPortOnlyWarn_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("newName");
    // Reading proposes the name of a new configuration before it finds the port closed.
    QTest::newRow("read") << QStringLiteral("Button10") << QStringLiteral("NEW_CFG");
    QTest::newRow("write") << QStringLiteral("Button33") << QStringLiteral("mine");
    QTest::newRow("address") << QStringLiteral("Button6") << QStringLiteral("mine");
}

void MemoryBoardTest::operationsAtAClosedPortOnlyWarn() {
    QFETCH(QString, button);
    QFETCH(QString, newName);
    Window w;
    w.peer->setResponder([](const QByteArray&) { return QByteArray("R1>: 01 7C 04"); });
    w.form->ComPort1->close();
    w.form->Edit2->setText(QStringLiteral("mine"));
    setCommandTexts(*w.form, numbered(QStringLiteral("0%1 |")));

    w.form->findChild<QPushButton*>(button)->click();
    QTest::qWait(50); // anything sent would reach the far end meanwhile

    QCOMPARE(w.dialogs.messages, QStringList{kNotConnectedWarning});
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.form->Edit2->text(), newName);
    QCOMPARE(commandTexts(*w.form), numbered(QStringLiteral("0%1 |")));
    QCOMPARE(w.form->Label20->text(), QString(38, QLatin1Char('.')));
    QCOMPARE(w.form->Label12->text(), QStringLiteral("!!!"));
    QVERIFY(w.form->Memo1->lines().isEmpty());
    QVERIFY(w.peer->received().isEmpty());
}

QTEST_MAIN(MemoryBoardTest)
#include "board_test.moc"
