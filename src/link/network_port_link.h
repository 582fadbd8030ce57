#pragma once

#include "link/exchange_port.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <functional>
#include <memory>

class TelnetComPort;
struct NetworkAddress;
struct addrinfo;

// The board's port across the network, through a port server such as ser2net: raw TCP for
// "socket://HOST:PORT" (the line settings are the far end's business), Telnet with the COM
// port control of RFC 2217 for "rfc2217://HOST:PORT", which sets the far end's line to the
// port's settings at the open and checks its answers. Reads, writes, the idle drain and the
// failures are those of SerialPortLink: a connection that goes is a device that goes, and
// the port closes itself and says so once.
class NetworkPortLink : public ExchangePort {
    Q_OBJECT
public:
    explicit NetworkPortLink(QObject* parent = nullptr);
    ~NetworkPortLink() override;

    bool connected() const override { return m_connected; }

    // A host that does not answer is given up after this long, not the system's two
    // minutes: long enough for two retries of a lost connection request.
    static constexpr int kConnectTimeoutMs = 5000;
    // A port server that does not answer its options or a setting within this.
    static constexpr int kAnswerTimeoutMs = 3000;
    // A close that sends everything waits this long at most for the far end to take the
    // last bytes and close its side.
    static constexpr int kCloseWaitMs = 1000;
    // Added to a read's quiet gap: the longest a port server holds characters back while
    // more keep coming (ser2net's chardelay-max, 20 ms), and the network's jitter.
    static constexpr int kServerBatchMs = 30;

protected:
    void openDevice() override;
    void closeDevice(bool sendPending) override;
    void sendBytes(const QByteArray& bytes) override;
    Received receive(const ReadPlan& plan) override;
    QByteArray takeWaitingInput() override;

private:
    void connectTo(const NetworkAddress& address);
    int connectOne(const addrinfo& address, QDeadlineTimer deadline);
    void negotiate();
    bool awaitFarEnd(const std::function<bool()>& done, QDeadlineTimer deadline);
    bool sendWire(const QByteArray& wire);
    bool pullInput();
    bool waitForInput(qint64 ms);
    void takeSocketBytes();
    void drainIdleInput();
    void scheduleIdleCheck();
    void dropConnection();
    [[noreturn]] void failOpen(const char* what, int code, const QString& reason);
    [[noreturn]] void failClosedAtOpen();
    [[noreturn]] void loseConnection(const char* what);
    QString notOpenText(const char* what) const;
    QString lostText(const char* what) const;

    QTcpSocket m_socket;
    std::unique_ptr<TelnetComPort> m_telnet; // RFC 2217 only
    QByteArray m_input;                      // data taken off the socket, not yet read
    QString m_name;                          // the port as it was opened
    bool m_connected = false;
    bool m_checkScheduled = false;
    QDeadlineTimer m_passedOn; // when the far end has passed on the last bytes sent
};
