// The real serial port under a board that never stops sending, used the way the window uses
// it: the event loop runs, the idle drain takes what comes between handlers, and a 100 ms
// tick does two short blocking reads. The port must stay open however the reads and the
// drain meet, and still close, once, when the device really goes away.

#include "base/app_error.h"
#include "cpu_time.h"
#include "link/serial_port_link.h"
#include "port_name.h"
#include "simulated_board_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs the event loop for the time given, as the window's does between handlers.
void runEventLoop(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window's use of the port: its idle drain and its periodic tick.
class WindowLikeUse : public QObject {
public:
    explicit WindowLikeUse(SerialPortLink& link) : m_link(link) {
        connect(&link, &ExchangePort::unreadInput, this,
                [this](const QByteArray& bytes) { drained += bytes.size(); });
        connect(&m_tick, &QTimer::timeout, this, &WindowLikeUse::tick);
        m_tick.start(100);
    }

    qint64 drained = 0;
    qint64 read = 0;
    int ticks = 0;
    QStringList handlerErrors;

private:
    void tick() {
        if (!m_link.connected())
            return;
        ++ticks;
        try {
            // The telemetry reads of the monitor: up to 4 characters, twice.
            read += m_link.read(4).size();
            read += m_link.read(4).size();
        } catch (const AppError& error) {
            handlerErrors << error.message();
        }
        // The window then spends about this long on its log, read-outs and chart while
        // the board goes on sending.
        std::this_thread::sleep_for(1500us);
        // errno in the program's main thread holds what its last failing system call left;
        // a non-blocking read that found nothing (EAGAIN) is the common case. Qt reports
        // that stale code for a read of the port that finds nothing.
        errno = EAGAIN;
    }

    SerialPortLink& m_link;
    QTimer m_tick;
};

} // namespace

class SerialPortStreamTest : public QObject {
    Q_OBJECT

private slots:
    void staysOpenThroughAStreamAndClosesOnceWhenTheBoardGoes_data() {
        QTest::addColumn<QStringList>("boardOptions");
        QTest::addColumn<int>("streamSeconds");
        QTest::addColumn<int>("bytesPerSecond");
        QTest::newRow("frames back to back at 9600 baud, one minute")
            << QStringList{"--no-link", "--stream"} << 60 << 960;
        QTest::newRow("a frame every millisecond")
            << QStringList{"--no-link", "--stream-ms", "1", "--no-pacing"} << 15 << 4000;
    }

    void staysOpenThroughAStreamAndClosesOnceWhenTheBoardGoes() {
        QFETCH(QStringList, boardOptions);
        QFETCH(int, streamSeconds);
        QFETCH(int, bytesPerSecond);
        SimulatedBoardProcess board(boardOptions);
        QVERIFY(!board.portName().isEmpty());
        SerialPortLink link;
        setPortName(link, board.portName());
        link.open();
        QSignalSpy lost(&link, &ExchangePort::deviceLost);
        QSignalSpy idleErrors(&link, &ExchangePort::errorWhileIdle);
        WindowLikeUse window(link);

        // The stream in five-second steps: each must find the port open and still receiving.
        for (int second = 0; second < streamSeconds; second += 5) {
            const qint64 before = window.drained + window.read;
            runEventLoop(5s);
            const QString when = QStringLiteral("%1 s into the stream").arg(second + 5);
            QVERIFY2(lost.isEmpty() && idleErrors.isEmpty() && window.handlerErrors.isEmpty(),
                     qPrintable(when + ": " + idleErrors.value(0).value(0).toString() +
                                window.handlerErrors.join(QLatin1Char(' '))));
            QVERIFY2(link.connected(), qPrintable(when));
            // Most of what the board sent got here, by the drain or by the tick's reads.
            const qint64 received = window.drained + window.read - before;
            QVERIFY2(received > 5 * bytesPerSecond / 2,
                     qPrintable(when + QStringLiteral(": %1 bytes").arg(received)));
        }
        QVERIFY(window.ticks >= streamSeconds * 10 / 2);
        QVERIFY(window.read >= 4 * window.ticks);

        // The far end closes: the same port now reports the loss, once, and closes.
        board.stop();
        QElapsedTimer clock;
        clock.start();
        while (lost.isEmpty() && clock.elapsed() < 5000)
            runEventLoop(20ms);
        QCOMPARE(lost.size(), 1);
        QVERIFY(!link.connected());
        const double cpuBefore = processCpuSeconds();
        runEventLoop(1s);
        const double cpu = processCpuSeconds() - cpuBefore;
        QVERIFY2(cpu < 0.3,
                 qPrintable(QStringLiteral("%1 s of CPU in 1 s after the loss").arg(cpu)));
        QCOMPARE(lost.size(), 1);
        // One report: from the drain when the window was idle, from the tick's read when the
        // loss met it there.
        QStringList reports = window.handlerErrors;
        for (const QList<QVariant>& error : idleErrors)
            reports << error.at(0).toString();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0],
                 QStringLiteral("ReadFile function failed (win error code: 5)\n"
                                "Устройство %1 отключено (вынут адаптер USB?), порт закрыт.")
                     .arg(board.portName()));
    }
};

QTEST_GUILESS_MAIN(SerialPortStreamTest)
#include "serial_port_stream_test.moc"
