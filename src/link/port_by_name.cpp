#include "link/port_by_name.h"

#include "base/app_error.h"
#include "link/network_address.h"
#include "link/network_port_link.h"
#include "link/serial_port_link.h"

#include <cerrno>

PortByName::PortByName(QObject* parent) : ExchangePort(parent) {}

PortByName::~PortByName() {
    // The transport releases the device without a trace of its own; the close is this
    // port's.
    const bool wasConnected = connected();
    m_transport.reset();
    if (wasConnected)
        traceClosed();
}

QString PortByName::nameProblem(const QString& name, CauseLanguage language) {
    if (isNetworkPortName(name) && !parseNetworkPortName(name))
        return badPortNameReason(name, language);
    return QString();
}

bool PortByName::connected() const {
    return m_transport && m_transport->connected();
}

// The transport for the name the settings hold. While the port is closed it follows the
// name, its settings and language, so that even a port that is not open fails with the
// words of the port now named.
ExchangePort& PortByName::transport() {
    if (m_transport && m_transport->connected())
        return *m_transport;
    const bool network = isNetworkPortName(settings().portName);
    if (!m_transport || network != bool(qobject_cast<NetworkPortLink*>(m_transport.get()))) {
        if (network)
            m_transport = std::make_unique<NetworkPortLink>();
        else
            m_transport = std::make_unique<SerialPortLink>();
        // What the transport meets between handlers is this port's, and in its trace.
        connect(m_transport.get(), &ExchangePort::unreadInput, this,
                [this](const QByteArray& bytes) { handOnUnreadInput(bytes); });
        connect(m_transport.get(), &ExchangePort::deviceLost, this, [this] { reportDeviceLost(); });
        connect(m_transport.get(), &ExchangePort::errorWhileIdle, this,
                [this](const QString& message) { reportIdleFailure(message); });
    }
    m_transport->setSettings(settings());
    m_transport->setCauseLanguage(causeLanguage());
    m_transport->setInterruptFlag(interruptFlag());
    return *m_transport;
}

void PortByName::openDevice() {
    if (const QString problem = nameProblem(settings().portName, causeLanguage());
        !problem.isEmpty())
        throw AppError(failureText("Unable to open com port", ENOENT, problem));
    transport().openDevice();
}

void PortByName::closeDevice(bool sendPending) {
    transport().closeDevice(sendPending);
}

void PortByName::sendBytes(const QByteArray& bytes) {
    transport().sendBytes(bytes);
}

ExchangePort::Received PortByName::receive(const ReadPlan& plan) {
    return transport().receive(plan);
}

QByteArray PortByName::takeWaitingInput() {
    return transport().takeWaitingInput();
}
