// How a read of the board's port ends besides its count and its time-out, over a real
// pseudo-terminal: once the board has gone quiet after its reply (vantrelctl's reply gap),
// and when the user stops the program (Ctrl+C). The window uses neither; its timing is
// covered by link_serial_port_link_test.

#include "base/app_error.h"
#include "link/serial_port_link.h"
#include "port_name.h"
#include "pty_peer.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;

class ReplyEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<SerialPortLink> link;

    // Sends the bytes one by one with a pause between them, from another thread, as a
    // board at the line's pace does.
    std::thread trickle(const QByteArray& bytes, std::chrono::milliseconds pause,
                        std::chrono::milliseconds before = 0ms) {
        return std::thread([this, bytes, pause, before] {
            std::this_thread::sleep_for(before);
            for (const char c : bytes) {
                peer->send(QByteArray(1, c));
                std::this_thread::sleep_for(pause);
            }
        });
    }

private slots:
    void init() {
        peer = std::make_unique<PtyPeer>();
        link = std::make_unique<SerialPortLink>();
        setPortName(*link, peer->slavePath());
        link->open();
    }

    void cleanup() {
        link.reset();
        peer.reset();
    }

    void aReplyEndsWhenTheLineGoesQuiet() {
        link->setReplyGapMs(60);
        // Characters 2 ms apart, well inside the gap, arrive as one reply; the read then
        // ends a gap after the last one instead of at its time-out of 410 ms.
        std::thread board = trickle("R1>  01.06.00.01.7C 07", 2ms, 20ms);
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply = link->read(40);
        const qint64 elapsed = clock.elapsed();
        board.join();
        QCOMPARE(reply, QByteArray("R1>  01.06.00.01.7C 07"));
        QVERIFY2(elapsed < 350, qPrintable(QString::number(elapsed)));
    }

    void charactersAlreadyWaitingDoNotEndTheReplyEarly() {
        // The window returns at once with what is waiting; with a gap the read takes the
        // rest of the reply as it comes.
        peer->send("TS>r");
        std::this_thread::sleep_for(50ms);
        link->setReplyGapMs(80);
        std::thread board = trickle(": 01 F4", 3ms, 10ms);
        const QByteArray reply = link->read(40);
        board.join();
        QCOMPARE(reply, QByteArray("TS>r: 01 F4"));
    }

    void aFullCountEndsTheReplyAtOnce() {
        link->setReplyGapMs(5000);
        peer->send("003");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link->read(3), QByteArray("003"));
        QVERIFY(clock.elapsed() < 1000);
    }

    void aSilentBoardStillEndsAtTheTimeout() {
        link->setReplyGapMs(20);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link->read(4), QByteArray());
        QVERIFY(clock.elapsed() >= 45);
    }

    void ctrlCEndsAWaitingRead() {
        volatile std::sig_atomic_t stop = 0;
        link->setInterruptFlag(&stop);
        std::thread user([&stop] {
            std::this_thread::sleep_for(100ms);
            stop = 1;
        });
        QElapsedTimer clock;
        clock.start();
        bool interrupted = false;
        try {
            link->read(256); // 2570 ms of waiting for a silent board
        } catch (const ExchangeInterrupted&) {
            interrupted = true;
        }
        const qint64 elapsed = clock.elapsed();
        user.join();
        QVERIFY(interrupted);
        QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
        // The port is still usable: closing it is up to the caller.
        QVERIFY(link->connected());
    }

    void closeWhenSentDeliversEverythingWritten() {
        link->writeBytes("WC01.03.00.00.00.01.|");
        link->closeWhenSent();
        QVERIFY(!link->connected());
        QVERIFY(peer->waitForBytes(21, 2000));
        QCOMPARE(peer->received(), QByteArray("WC01.03.00.00.00.01.|"));
    }
};

QTEST_GUILESS_MAIN(ReplyEndTest)
#include "reply_end_test.moc"
