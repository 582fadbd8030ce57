#pragma once

#include "link/exchange_port.h"

#include <memory>

// The board's port by its name, the one place where a name becomes a transport: a network
// port "socket://HOST:PORT" or "rfc2217://HOST:PORT" (NetworkPortLink), any other name a
// serial device (SerialPortLink). The transport is chosen at each open from the name the
// settings hold then, so that the window's one port follows whatever its settings dialog or
// --port names, and vantrelctl opens whatever -p names.
class PortByName : public ExchangePort {
    Q_OBJECT
public:
    explicit PortByName(QObject* parent = nullptr);
    ~PortByName() override;

    bool connected() const override;

    // Why a name can be no port at all (a network name of another form), in the given
    // language; empty for a name that may be opened.
    static QString nameProblem(const QString& name, CauseLanguage language);

protected:
    void openDevice() override;
    void closeDevice(bool sendPending) override;
    void sendBytes(const QByteArray& bytes) override;
    Received receive(const ReadPlan& plan) override;
    QByteArray takeWaitingInput() override;

private:
    ExchangePort& transport();

    std::unique_ptr<ExchangePort> m_transport;
};
