#include "link/network_port_link.h"

#include "base/app_error.h"
#include "base/cp1251.h"
#include "link/network_address.h"
#include "link/port_failure.h"
#include "link/telnet_com_port.h"

#include <QElapsedTimer>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// A wait that may have to give up early (Ctrl+C) looks at its flag this often.
constexpr qint64 kInterruptPollMs = 20;
// What the far end said when it closed at once, as much as a message shows.
constexpr qsizetype kLongestFarEndWords = 120;

// The socket's signals stay blocked for the whole of an exchange, as the serial port's do:
// Qt's blocking waits emit readyRead on the spot, and the idle drain must never take a
// running exchange's reply.
using ExchangeScope = QSignalBlocker;

struct AddressesFree {
    void operator()(addrinfo* addresses) const { ::freeaddrinfo(addresses); }
};

// A setting by the settings dialog's names for it, as SerialPortLink names a refused one.
std::pair<QString, QString> settingWords(TelnetComPort::Command command, const PortSettings& s) {
    switch (command) {
    case TelnetComPort::Command::SetBaudRate:
        return {QStringLiteral("Baud rate"), QString::number(s.effectiveBaudRate())};
    case TelnetComPort::Command::SetDataSize:
        return {QStringLiteral("Data bits"), QString::number(s.dataBits)};
    case TelnetComPort::Command::SetParity:
        return {QStringLiteral("Parity"), parityChoices().value(parityIndex(s))};
    case TelnetComPort::Command::SetStopSize:
        return {QStringLiteral("Stop bits"), stopBitsChoices().value(stopBitsIndex(s))};
    case TelnetComPort::Command::SetControl:
        break;
    }
    return {QStringLiteral("Flow control"), flowControlChoices().value(flowControlIndex(s))};
}

} // namespace

NetworkPortLink::NetworkPortLink(QObject* parent) : ExchangePort(parent) {
    // Between handlers: the board's input, and the far end closing.
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkPortLink::drainIdleInput);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkPortLink::drainIdleInput);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkPortLink::drainIdleInput);
}

NetworkPortLink::~NetworkPortLink() {
    // Leaving with the port open: pending input and output are dropped, nothing is sent.
    if (m_connected) {
        dropConnection();
        traceClosed();
    }
}

void NetworkPortLink::openDevice() {
    m_name = settings().portName;
    const std::optional<NetworkAddress> address = parseNetworkPortName(m_name);
    if (!address)
        failOpen("Unable to open com port", ENOENT, badPortNameReason(m_name, causeLanguage()));
    ExchangeScope scope(&m_socket);
    m_input.clear();
    connectTo(*address);
    if (address->protocol == NetworkAddress::Protocol::Rfc2217) {
        try {
            negotiate();
        } catch (...) {
            dropConnection();
            throw;
        }
    }
    m_connected = true;
}

// Qt's own connect can be given up only by the time-out it is waited with, and a wait cut
// short drops the connection; Ctrl+C must end it within a few milliseconds. So the
// connection is made here, without blocking, and the socket handed to QTcpSocket.
void NetworkPortLink::connectTo(const NetworkAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.toUtf8().constData(),
                      QByteArray::number(address.port).constData(), &hints, &found) != 0 ||
        !found)
        failOpen("Unable to open com port", ENOENT,
                 hostNotFoundReason(m_name, address.host, causeLanguage()));
    const std::unique_ptr<addrinfo, AddressesFree> addresses(found);
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    int error = ETIMEDOUT;
    for (const addrinfo* each = found; each && !deadline.hasExpired(); each = each->ai_next) {
        error = connectOne(*each, deadline);
        if (error == 0)
            return;
    }
    if (error == ECONNREFUSED)
        failOpen("Unable to open com port", error,
                 connectionRefusedReason(m_name, causeLanguage()));
    if (error == ETIMEDOUT)
        failOpen("Unable to open com port", error,
                 noAnswerReason(m_name, kConnectTimeoutMs, causeLanguage()));
    failOpen("Unable to open com port", error, openFailedReason(m_name, error, causeLanguage()));
}

// 0 once connected, else the system's error for this address.
int NetworkPortLink::connectOne(const addrinfo& address, QDeadlineTimer deadline) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0)
        return errno;
    int error = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS)
        error = ETIMEDOUT;
    while (error == ETIMEDOUT && !deadline.hasExpired()) {
        if (interrupted()) {
            ::close(fd);
            throw ExchangeInterrupted();
        }
        const qint64 left = deadline.remainingTime();
        pollfd writable{fd, POLLOUT, 0};
        const int ready =
            ::poll(&writable, 1, int(interruptFlag() ? qMin(left, kInterruptPollMs) : left));
        if (ready < 0 && errno != EINTR) {
            error = errno;
        } else if (ready > 0) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
    }
    if (error == 0 && m_socket.setSocketDescriptor(fd)) {
        // A request of two characters goes at once, not after the last one was acknowledged.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return 0;
    }
    ::close(fd);
    return error != 0 ? error : EIO;
}

// RFC 2217: the options, then the line's five settings, each answered with the value the
// far end has set. ser2net offers its options as soon as it accepts, so this takes two
// round trips.
void NetworkPortLink::negotiate() {
    m_telnet = std::make_unique<TelnetComPort>();
    if (!sendWire(m_telnet->start()))
        failClosedAtOpen();
    if (!awaitFarEnd(
            [this] { return m_telnet->comPortControl() != TelnetComPort::Agreement::Pending; },
            QDeadlineTimer(kAnswerTimeoutMs)) ||
        m_telnet->comPortControl() == TelnetComPort::Agreement::Refused)
        failOpen("Unable to open com port", EPROTO,
                 noComPortControlReason(m_name, causeLanguage()));

    const QList<TelnetComPort::Setting> line = TelnetComPort::lineSettings(settings());
    QByteArray requests;
    for (const TelnetComPort::Setting& setting : line)
        requests += TelnetComPort::request(setting);
    if (!sendWire(requests))
        failClosedAtOpen();
    awaitFarEnd(
        [&] {
            return std::all_of(line.cbegin(), line.cend(), [this](const auto& setting) {
                return m_telnet->answer(setting.command).has_value();
            });
        },
        QDeadlineTimer(kAnswerTimeoutMs));
    if (!m_telnet->binaryBothWays())
        failOpen("Unable to open com port", EPROTO,
                 noComPortControlReason(m_name, causeLanguage()));
    for (const TelnetComPort::Setting& setting : line) {
        const std::optional<quint32> answer = m_telnet->answer(setting.command);
        if (answer == setting.value)
            continue;
        const auto [name, value] = settingWords(setting.command, settings());
        if (!answer)
            failOpen("SetCommState function failed", ETIMEDOUT,
                     settingUnansweredReason(m_name, name, value, causeLanguage()));
        failOpen("SetCommState function failed", EINVAL,
                 settingRefusedReason(m_name, name, value, causeLanguage()));
    }
}

// Takes what the far end sends until `done` holds, or the deadline passes (false).
bool NetworkPortLink::awaitFarEnd(const std::function<bool()>& done, QDeadlineTimer deadline) {
    for (;;) {
        if (!pullInput())
            failClosedAtOpen();
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        if (interrupted())
            throw ExchangeInterrupted();
        const qint64 left = deadline.remainingTime();
        waitForInput(interruptFlag() ? qMin(left, kInterruptPollMs) : left);
    }
}

// Sends bytes as they go on the network. False when the connection has gone.
bool NetworkPortLink::sendWire(const QByteArray& wire) {
    if (m_socket.write(wire) != wire.size())
        return false;
    // A write that times out is not reported, as on the serial port: the request goes on
    // to its read.
    const QDeadlineTimer deadline(500 * qint64(wire.size()) + 1000);
    while (m_socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_socket.waitForBytesWritten(int(deadline.remainingTime())))
            return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    return true;
}

void NetworkPortLink::closeDevice(bool sendPending) {
    ExchangeScope scope(&m_socket);
    if (sendPending && m_socket.state() == QAbstractSocket::ConnectedState) {
        const QDeadlineTimer deadline(kCloseWaitMs);
        while (m_socket.bytesToWrite() > 0 &&
               m_socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        }
        // A port server may drop what it has not yet passed on to its device when the
        // connection ends (ser2net does): the last bytes are given their line time and its
        // batching first.
        while (m_socket.state() == QAbstractSocket::ConnectedState && !m_passedOn.hasExpired()) {
            m_socket.waitForReadyRead(int(m_passedOn.remainingTime()));
            m_socket.readAll();
        }
        // The far end reads to the end of the data and then closes its side (ser2net does
        // at once), having passed on every byte; until then nothing unread is left here,
        // which would make the close a reset that can drop what it has not yet read.
        ::shutdown(int(m_socket.socketDescriptor()), SHUT_WR);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(int(deadline.remainingTime()));
            m_socket.readAll();
        }
    }
    dropConnection();
}

void NetworkPortLink::dropConnection() {
    const QSignalBlocker blocker(&m_socket);
    m_socket.abort();
    m_connected = false;
    m_telnet.reset();
    m_input.clear();
}

QString NetworkPortLink::notOpenText(const char* what) const {
    return failureText(what, EBADF, notOpenReason(settings().portName, causeLanguage()));
}

QString NetworkPortLink::lostText(const char* what) const {
    return failureText(what, ECONNRESET, connectionLostReason(m_name, causeLanguage()));
}

void NetworkPortLink::sendBytes(const QByteArray& bytes) {
    if (!m_connected)
        throw AppError(notOpenText("WriteFile function failed"));
    ExchangeScope scope(&m_socket);
    if (!sendWire(m_telnet ? TelnetComPort::escape(bytes) : bytes))
        loseConnection("WriteFile function failed");
    m_passedOn = QDeadlineTimer(bytes.size() * settleMs() / kSettleCharacters + kServerBatchMs);
    // The wait for the write also takes in what came meanwhile.
    scheduleIdleCheck();
}

ExchangePort::Received NetworkPortLink::receive(const ReadPlan& plan) {
    if (!m_connected)
        throw AppError(notOpenText("ReadFile function failed"));
    ExchangeScope scope(&m_socket);
    bool up = pullInput();
    const auto held = [&] { return m_input.left(plan.maxChars); };
    // A port server passes the line's characters on in batches: ser2net gathers them for up
    // to 20 ms (its chardelay-max) while they keep coming. A quiet gap no longer than that
    // would end a reply in its middle.
    ReadPlan batched = plan;
    if (batched.replyGapMs > 0)
        batched.replyGapMs += kServerBatchMs;
    QElapsedTimer clock;
    clock.start();
    ReadRules rules(batched, held(), 0);
    while (const std::optional<qint64> wait = rules.nextWaitMs(held(), clock.elapsed())) {
        // What came before the far end closed is read first; a read that has to wait for
        // more finds the connection gone.
        if (!up)
            loseConnection("ReadFile function failed");
        if (interrupted())
            throw ExchangeInterrupted();
        up = waitForInput(interruptFlag() ? qMin(*wait, kInterruptPollMs) : *wait);
    }
    Received got{m_input.left(plan.maxChars), rules.end()};
    m_input.remove(0, got.bytes.size());
    scheduleIdleCheck();
    return got;
}

QByteArray NetworkPortLink::takeWaitingInput() {
    ExchangeScope scope(&m_socket);
    if (!pullInput())
        loseConnection("ReadFile function failed");
    return std::exchange(m_input, QByteArray());
}

// Takes what Qt and the system hold for the socket, without waiting. False once the far end
// has closed.
bool NetworkPortLink::pullInput() {
    takeSocketBytes();
    if (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(0))
        takeSocketBytes();
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

// Waits up to ms for more from the far end. False once it has closed.
bool NetworkPortLink::waitForInput(qint64 ms) {
    if (m_socket.waitForReadyRead(int(ms)))
        takeSocketBytes();
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

// Qt's buffer into the data, Telnet's commands answered at once.
void NetworkPortLink::takeSocketBytes() {
    const QByteArray wire = m_socket.readAll();
    if (wire.isEmpty())
        return;
    if (!m_telnet) {
        m_input += wire;
        return;
    }
    m_input += m_telnet->take(wire);
    const QByteArray answers = m_telnet->takeOutgoing();
    if (!answers.isEmpty()) {
        m_socket.write(answers);
        m_socket.flush();
    }
}

// What a read or write left, or a close the far end made meanwhile, was met while the
// socket's signals were blocked: the drain is posted to run once the handler is over.
void NetworkPortLink::scheduleIdleCheck() {
    if (m_checkScheduled || (m_input.isEmpty() && m_socket.bytesAvailable() == 0 &&
                             m_socket.state() == QAbstractSocket::ConnectedState))
        return;
    m_checkScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkScheduled = false;
            drainIdleInput();
        },
        Qt::QueuedConnection);
}

// Between handlers: hands on what Qt has read (input still in the system belongs to Qt's
// read notifier, as on the serial port), and closes the port once if the far end has gone.
void NetworkPortLink::drainIdleInput() {
    if (!m_connected)
        return;
    takeSocketBytes();
    if (!m_input.isEmpty())
        handOnUnreadInput(std::exchange(m_input, QByteArray()));
    if (m_connected && m_socket.state() != QAbstractSocket::ConnectedState) {
        dropConnection();
        reportDeviceLost();
        reportIdleFailure(lostText("ReadFile function failed"));
    }
}

void NetworkPortLink::failOpen(const char* what, int code, const QString& reason) {
    throw AppError(failureText(what, code, reason));
}

// The far end closed while the port opened: a port server whose device another client
// holds says so in a line first ("Port already in use").
void NetworkPortLink::failClosedAtOpen() {
    const QString said = shownCp1251(m_input.trimmed()).left(kLongestFarEndWords);
    failOpen("Unable to open com port", ECONNRESET,
             closedAtOpenReason(m_name, said, causeLanguage()));
}

// The connection has gone in the middle of an exchange: the port closes itself and says so
// once, as for a vanished adapter.
void NetworkPortLink::loseConnection(const char* what) {
    const QString text = lostText(what);
    if (m_connected) {
        dropConnection();
        reportDeviceLost();
    }
    throw AppError(text);
}
