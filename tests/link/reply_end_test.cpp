// How a read of the board's port ends besides its count and its time-out, over a real
// pseudo-terminal: once the board has gone quiet after its reply (vantrelctl's reply gap),
// once the reply is whole by its form and has settled, and when the user stops the program
// (Ctrl+C). The window uses none of them; its timing is covered by
// link_serial_port_link_test, the rules on a clock of their own by link_read_rules_test.

#include "base/app_error.h"
#include "file_bytes.h"
#include "link/serial_port_link.h"
#include "link/version_reply.h"
#include "link/wire_trace.h"
#include "port_name.h"
#include "pty_peer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;

class ReplyEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<SerialPortLink> link;
    QTemporaryDir traceDir;
    std::unique_ptr<WireTrace> trace;

    // Records the link's exchanges; returns the trace file.
    QString traced() {
        const QString path = traceDir.filePath(QStringLiteral("trace"));
        QFile::remove(path);
        trace = std::make_unique<WireTrace>(path, QStringLiteral("test"), WireTrace::Trouble());
        link->setTrace(trace.get());
        return path;
    }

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
        trace.reset();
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

    // Why the last read ended, as its trace says.
    static QString lastReadEnd(const QString& trace) {
        const QList<QByteArray> lines = fileBytes(trace).trimmed().split('\n');
        const QString last = QString::fromUtf8(lines.last()).mid(10);
        return last.section(QStringLiteral(", "), 1).section(QLatin1Char(':'), 0, 0);
    }

    // Whole by its form at its "|": over a few character times later, not a gap later.
    void aWholeReplyEndsTheRead() {
        const QString path = traced();
        link->setReplyGapMs(5000);
        link->setReplyEndByForm(true);
        std::thread board = trickle("Vantrel SIM v1.0|", 1ms, 20ms);
        const QByteArray reply = link->read(256, versionReplyForm);
        board.join();
        QCOMPARE(reply, QByteArray("Vantrel SIM v1.0|"));
        QCOMPARE(lastReadEnd(path), QStringLiteral("reply complete"));
    }

    // More within the settling time belongs to the reply: the gap ends the read, and the
    // reply is judged whole with it (it has no form then).
    void moreWhileAReplySettles() {
        const QString path = traced();
        PortSettings slow = link->settings();
        slow.customBaud = true;
        slow.customBaudRate = 300; // 33 ms a character: settles for 100 ms
        link->setSettings(slow);
        link->setReplyGapMs(60);
        link->setReplyEndByForm(true);
        std::thread board([this] {
            std::this_thread::sleep_for(20ms);
            peer->send("V1|");
            std::this_thread::sleep_for(30ms);
            peer->send("xyz");
        });
        const QByteArray reply = link->read(256, versionReplyForm);
        board.join();
        QCOMPARE(reply, QByteArray("V1|xyz"));
        QCOMPARE(lastReadEnd(path), QStringLiteral("quiet gap"));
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
