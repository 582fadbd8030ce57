// The board's port by a network name, in the window's way (Russian causes, the idle drain
// between handlers): Telnet's 0xFF through a real ser2net both ways, a connection that goes
// in the middle of a reply or while no handler runs (one report, the port closed, as an
// unplugged adapter), and a typed name of no form.

#include "error_of.h"
#include "link/port_by_name.h"
#include "pty_peer.h"
#include "ser2net_process.h"
#include "simulated_board_process.h"
#include "tcp_listener.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Accepter = Ser2netProcess::Accepter;

// A status frame holding 0xFF twice, the way a drive's value can.
const QByteArray kFrameWith0xFF("E\xFF\x01\xFF!");

} // namespace

class NetworkPortTest : public QObject {
    Q_OBJECT

    static void openAs(PortByName& port, const QString& name) {
        PortSettings settings;
        settings.portName = name;
        port.setSettings(settings);
        const QString error = errorOf([&] { port.open(); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(port.connected());
    }

private slots:
    void bytes0xFFBothWays_data() {
        QTest::addColumn<int>("accepter");
        QTest::newRow("socket://") << int(Accepter::RawTcp);
        QTest::newRow("rfc2217://") << int(Accepter::Rfc2217);
    }
    void bytes0xFFBothWays() {
        QFETCH(int, accepter);
        PtyPeer peer;
        peer.setResponder([](const QByteArray&) { return kFrameWith0xFF; });
        Ser2netProcess server(peer.slavePath(), Accepter(accepter));
        QVERIFY2(server.listening(), qPrintable(server.startError()));
        PortByName port;
        openAs(port, server.portName());
        const QByteArray request("W\xFF\xFFX");
        port.writeBytes(request);
        QCOMPARE(port.read(kFrameWith0xFF.size()), kFrameWith0xFF);
        QCOMPARE(peer.received(), request);
        port.close();
        QVERIFY(!port.connected());
    }

    // The far end closes after half a reply: the read fails with the loss, the port closes
    // itself and says so once.
    void droppedInTheMiddleOfAReply() {
        TcpListener far;
        far.answerOnceThenClose(2, "R1>  01");
        PortByName port;
        openAs(port, QStringLiteral("socket://127.0.0.1:%1").arg(far.port()));
        QSignalSpy lost(&port, &ExchangePort::deviceLost);
        port.writeBytes("R1");
        const QString error = errorOf([&] { port.read(40); });
        QCOMPARE(error, QStringLiteral("ReadFile function failed (win error code: 104)\n"
                                       "Соединение с socket://127.0.0.1:%1 разорвано (сеть или "
                                       "ser2net?), порт закрыт.")
                            .arg(far.port()));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!port.connected());
        QTest::qWait(50);
        QCOMPARE(lost.count(), 1);
    }

    // ser2net goes between handlers: the window learns it once and the port is closed; the
    // board's input that came before is handed on first.
    void serverStoppedWhileIdle() {
        SimulatedBoardProcess board({"--no-link", "--no-pacing", "--telemetry-ms", "0"});
        auto server = std::make_unique<Ser2netProcess>(board.portName(), Accepter::Rfc2217);
        QVERIFY2(server->listening(), qPrintable(server->startError()));
        PortByName port;
        openAs(port, server->portName());
        QSignalSpy lost(&port, &ExchangePort::deviceLost);
        QSignalSpy failed(&port, &ExchangePort::errorWhileIdle);
        QSignalSpy unread(&port, &ExchangePort::unreadInput);
        port.writeBytes("TC"); // its reply comes while no handler reads
        QVERIFY(unread.wait(5000));
        QCOMPARE(unread.first().first().toByteArray(), QByteArray("Vantrel SIM v1.0|"));
        server->stop();
        QVERIFY(lost.wait(5000));
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("разорвано")),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(!port.connected());
        QTest::qWait(50);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(failed.count(), 1);
        // The board's terminal is free again; a port server started anew serves it.
        server = std::make_unique<Ser2netProcess>(board.portName(), Accepter::Rfc2217);
        openAs(port, server->portName());
    }

    // A name of no form fails at the open with what the form is, before any connection.
    void aTypedNameOfNoForm() {
        PortByName port;
        PortSettings settings;
        settings.portName = QStringLiteral("rfc2217://cabinet");
        port.setSettings(settings);
        QCOMPARE(errorOf([&] { port.open(); }),
                 QStringLiteral("Unable to open com port (win error code: 2)\n"
                                "Неверное имя порта «rfc2217://cabinet»: сетевой порт пишется "
                                "socket://УЗЕЛ:ПОРТ или rfc2217://УЗЕЛ:ПОРТ, ПОРТ от 1 до 65535."));
        QVERIFY(!port.connected());
    }
};

QTEST_GUILESS_MAIN(NetworkPortTest)
#include "network_port_test.moc"
