#include "link/serial_port_link.h"

#include "base/app_error.h"
#include "link/port_failure.h"
#include "link/port_list.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// errno of a plain open of the device, or 0 when the device itself opens. A path typed into
// the port field may lead to something that opens but is no terminal (a file, /dev/null):
// that is no port at all, not a port another program holds.
int probeOpenErrno(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    const int code = ::isatty(fd) ? 0 : ENOTTY;
    ::close(fd);
    return code;
}

int openFailureCode(QSerialPort::SerialPortError error, const QString& path) {
    if (error == QSerialPort::DeviceNotFoundError)
        return ENOENT;
    if (const int code = probeOpenErrno(path))
        return code;
    // The device opens for us, so another program holds it (Qt's lock file).
    return EBUSY;
}

QString openFailureReason(int code, const QString& path, CauseLanguage language) {
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return noSuchDeviceReason(path, language);
    case EBUSY:
        return heldReason(path, findPortHolder(path), language);
    case ENOTTY:
        return notSerialReason(path, language);
    case EACCES:
    case EPERM:
        return accessReason(path, deviceGroup(path), language);
    default:
        return openFailedReason(path, code, language);
    }
}

QSerialPort::Parity toQt(PortSettings::Parity parity) {
    switch (parity) {
    case PortSettings::Parity::Odd:
        return QSerialPort::OddParity;
    case PortSettings::Parity::Even:
        return QSerialPort::EvenParity;
    case PortSettings::Parity::Mark:
        return QSerialPort::MarkParity;
    case PortSettings::Parity::Space:
        return QSerialPort::SpaceParity;
    case PortSettings::Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(PortSettings::StopBits stopBits) {
    switch (stopBits) {
    case PortSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case PortSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    case PortSettings::StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl toQt(const PortSettings::Flow& flow) {
    if (flow.rtsHandshake || flow.ctsOutput)
        return QSerialPort::HardwareControl;
    if (flow.xonXoffIn || flow.xonXoffOut)
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

// The port's signals stay blocked for the whole of a read or write: Qt's blocking waits
// emit readyRead on the spot, and the idle drain must never take a running exchange's reply.
class ExchangeScope {
public:
    explicit ExchangeScope(QSerialPort& port) : m_blocker(&port) {}

private:
    QSignalBlocker m_blocker;
};

} // namespace

SerialPortLink::SerialPortLink(QObject* parent) : ExchangePort(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortLink::drainIdleInput);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortLink::onPortError);
}

SerialPortLink::~SerialPortLink() {
    // Leaving with the port open: pending input and output are dropped, nothing is sent.
    if (m_port.isOpen()) {
        QSignalBlocker blocker(&m_port);
        m_port.clear();
        m_port.close();
        traceClosed();
    }
}

QString SerialPortLink::devicePath(const QString& portName) {
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    QString device = QStringLiteral("/dev/") + portName;
    // A name under /dev/serial/by-id/ given alone, as `vantrelctl ports` shows it.
    if (!portName.contains(QLatin1Char('/')) && !QFileInfo::exists(device)) {
        QString stable = byIdFolder() + QLatin1Char('/') + portName;
        if (QFileInfo(stable).isSymLink())
            return stable;
    }
    return device;
}

bool SerialPortLink::connected() const {
    return m_port.isOpen();
}

void SerialPortLink::openDevice() {
    // The dialog leaves the name empty when no port was chosen: that names no device (a
    // bare "/dev/" would fail as a folder instead).
    if (settings().portName.isEmpty())
        throw AppError(
            failureText("Unable to open com port", ENOENT, noPortChosenReason(causeLanguage())));
    const QString path = devicePath(settings().portName);
    m_port.setPortName(path);
    {
        QSignalBlocker blocker(&m_port);
        if (!m_port.open(QIODevice::ReadWrite)) {
            const int code = openFailureCode(m_port.error(), path);
            m_port.clearError();
            throw AppError(failureText("Unable to open com port", code,
                                       openFailureReason(code, path, causeLanguage())));
        }
    }
    m_openPath = path;
    applyLineSettings();
}

void SerialPortLink::applyLineSettings() {
    QSignalBlocker blocker(&m_port);
    const PortSettings& s = settings();
    // The first setting the device refuses, by the settings dialog's names for it.
    QString refused;
    QString value;
    if (!m_port.setBaudRate(s.effectiveBaudRate())) {
        refused = QStringLiteral("Baud rate");
        value = QString::number(s.effectiveBaudRate());
    } else if (!m_port.setDataBits(QSerialPort::DataBits(s.dataBits))) {
        refused = QStringLiteral("Data bits");
        value = QString::number(s.dataBits);
    } else if (!m_port.setParity(toQt(s.parity))) {
        refused = QStringLiteral("Parity");
        value = parityChoices().value(parityIndex(s));
    } else if (!m_port.setStopBits(toQt(s.stopBits))) {
        refused = QStringLiteral("Stop bits");
        value = stopBitsChoices().value(stopBitsIndex(s));
    } else if (!m_port.setFlowControl(toQt(s.flow))) {
        refused = QStringLiteral("Flow control");
        value = flowControlChoices().value(flowControlIndex(s));
    }
    if (!refused.isEmpty()) {
        m_port.clearError();
        m_port.close();
        throw AppError(
            failureText("SetCommState function failed", EINVAL,
                        settingRefusedReason(m_openPath, refused, value, causeLanguage())));
    }
    // The modem lines cannot be set on every device (a pseudo-terminal has none); the
    // board does not depend on them, so such a refusal is no reason to fail the open.
    m_port.setDataTerminalReady(s.dtr);
    if (toQt(s.flow) != QSerialPort::HardwareControl)
        m_port.setRequestToSend(false);
    m_port.clearError();
}

void SerialPortLink::closeDevice(bool sendPending) {
    QSignalBlocker blocker(&m_port);
    if (sendPending) {
        m_port.flush();
        ::tcdrain(int(m_port.handle()));
    } else if (!m_port.clear() && !deviceGone()) {
        m_port.clearError();
        throw AppError(failureText("PurgeComm function failed", EIO,
                                   purgeFailedReason(m_openPath, causeLanguage())));
    }
    m_port.close();
    m_port.clearError();
}

QString SerialPortLink::notOpenText(const char* what) const {
    const QString& name = settings().portName;
    return failureText(
        what, EBADF, notOpenReason(name.isEmpty() ? QString() : devicePath(name), causeLanguage()));
}

void SerialPortLink::sendBytes(const QByteArray& bytes) {
    if (!connected())
        throw AppError(notOpenText("WriteFile function failed"));
    ExchangeScope scope(m_port);
    if (m_port.write(bytes) != bytes.size())
        failTransfer("WriteFile function failed");
    // A write that times out is not reported: the request goes on to its read.
    const QDeadlineTimer deadline(500 * qint64(bytes.size()) + 1000);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::TimeoutError && deviceGone())
                failTransfer("WriteFile function failed");
            m_port.clearError();
            break;
        }
    }
    // Qt's wait for the write also takes in what the board sent meanwhile.
    scheduleDrainIfPending();
}

ExchangePort::Received SerialPortLink::receive(const ReadPlan& plan) {
    if (!connected())
        throw AppError(notOpenText("ReadFile function failed"));
    ExchangeScope scope(m_port);
    // Characters the system already holds are not in Qt's buffer until it is asked; they
    // count as waiting as much as those a previous read left in the buffer.
    if (m_port.bytesAvailable() < plan.maxChars)
        pullWaitingInput("ReadFile function failed");
    const auto held = [&] {
        return m_port.peek(qMin<qint64>(m_port.bytesAvailable(), plan.maxChars));
    };
    QElapsedTimer clock;
    clock.start();
    ReadRules rules(plan, held(), 0);
    // A wait that may have to give up early (Ctrl+C) looks at its flag this often.
    constexpr qint64 kInterruptPollMs = 20;
    while (const std::optional<qint64> wait = rules.nextWaitMs(held(), clock.elapsed())) {
        if (interrupted())
            throw ExchangeInterrupted();
        if (!m_port.waitForReadyRead(
                int(interruptFlag() ? qMin(*wait, kInterruptPollMs) : *wait))) {
            const QSerialPort::SerialPortError error = m_port.error();
            m_port.clearError();
            // Anything else that is not the device going away is a read that found
            // nothing: the wait goes on until its time is up.
            if (error != QSerialPort::TimeoutError && deviceGone())
                failTransfer("ReadFile function failed");
        }
    }
    Received got{m_port.read(plan.maxChars), rules.end()};
    scheduleDrainIfPending();
    return got;
}

QByteArray SerialPortLink::takeWaitingInput() {
    ExchangeScope scope(m_port);
    pullWaitingInput("ReadFile function failed");
    return m_port.readAll();
}

// Takes what the system holds for the port into Qt's buffer, without waiting.
void SerialPortLink::pullWaitingInput(const char* what) {
    if (!m_port.waitForReadyRead(0)) {
        if (m_port.error() != QSerialPort::TimeoutError && deviceGone())
            failTransfer(what);
        m_port.clearError();
    }
}

// What a read or write leaves in Qt's buffer was pulled in while the port's signals were
// blocked, so no readyRead will announce it: the drain is posted to run once the handler is
// over.
void SerialPortLink::scheduleDrainIfPending() {
    if (m_drainScheduled || m_port.bytesAvailable() == 0)
        return;
    m_drainScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_drainScheduled = false;
            drainIdleInput();
        },
        Qt::QueuedConnection);
}

// Hands on what Qt has read from the device, and nothing more. Input still in the system
// belongs to Qt's read notifier: the event loop's poll may already have seen it, and a
// drain that took it first (a posted drain runs before the notifier in the same pass of
// the loop) would leave that notifier a read that finds nothing. Reading Qt's buffer also
// turns the notifier back on should Qt have turned it off.
void SerialPortLink::drainIdleInput() {
    if (!connected())
        return;
    const QByteArray unread = m_port.readAll();
    if (!unread.isEmpty())
        handOnUnreadInput(unread);
}

// Qt reports every failed read of the notifier as an error, even a read that found nothing
// because a handler had taken the input after the event loop's poll saw it. The port is
// raw with VMIN = VTIME = 0, so such a read returns 0 and sets no errno, and Qt names the
// error after whatever errno the thread held before (EAGAIN: a resource error, after which
// it stops reading). So the code says nothing about the device; the device itself is asked,
// and only a device that has really gone away closes the port, once. Otherwise the error is
// cleared and reading goes on.
void SerialPortLink::onPortError(QSerialPort::SerialPortError error) {
    if (!connected() || error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    if (deviceGone()) {
        loseDevice();
        reportIdleFailure(failureText("ReadFile function failed", EIO,
                                      deviceGoneReason(m_openPath, causeLanguage())));
        return;
    }
    m_port.clearError();
    drainIdleInput();
}

// What really says that the device has gone: the terminal hangs up (an unplugged adapter,
// the far end of a pseudo-terminal closed), the driver refuses even to report the line
// settings (EIO, ENXIO, ENODEV), or the device node is gone or leads to another device.
bool SerialPortLink::deviceGone() const {
    if (!m_port.isOpen())
        return false;
    const int fd = int(m_port.handle());
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 &&
        (errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF))
        return true;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || !S_ISCHR(held.st_mode))
        return false;
    if (::stat(QFile::encodeName(m_openPath).constData(), &named) != 0)
        return errno == ENOENT || errno == ENODEV || errno == ENXIO;
    return !S_ISCHR(named.st_mode) || named.st_rdev != held.st_rdev;
}

void SerialPortLink::failTransfer(const char* what) {
    m_port.clearError();
    const bool gone = deviceGone();
    if (gone)
        loseDevice();
    throw AppError(failureText(what, EIO,
                               gone ? deviceGoneReason(m_openPath, causeLanguage())
                                    : transferFailedReason(m_openPath, causeLanguage())));
}

// The adapter is gone (unplugged, or the peer of a pseudo-terminal ended). Every further
// transfer would fail at once, so the port closes itself and says so once.
void SerialPortLink::loseDevice() {
    {
        QSignalBlocker blocker(&m_port);
        m_port.close();
        m_port.clearError();
    }
    reportDeviceLost();
}
