#include "link/serial_port_link.h"

#include "app/app_error.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The system's error number goes into the message the way the board's engineers know it
// from the original tool.
QString failureText(const char* what, int code) {
    return QStringLiteral("%1 (win error code: %2)").arg(QLatin1String(what)).arg(code);
}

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

// One line that tells the engineer how to get at a port the system refuses: serial
// devices on Linux belong to a group, usually dialout.
QString accessHint(const QString& path) {
    struct stat st {};
    QString group = QStringLiteral("dialout");
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            group = QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("Нет доступа к %1: добавьте пользователя в группу %2 "
                          "(sudo usermod -aG %2 $USER) и войдите в систему заново.")
        .arg(path, group);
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
    }
}

QString SerialPortLink::devicePath(const QString& portName) {
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
}

bool SerialPortLink::connected() const {
    return m_port.isOpen();
}

void SerialPortLink::open() {
    if (connected())
        return;
    // The dialog leaves the name empty when no port was chosen: that names no device (a
    // bare "/dev/" would fail as a folder instead).
    if (settings().portName.isEmpty())
        throw AppError(failureText("Unable to open com port", ENOENT));
    const QString path = devicePath(settings().portName);
    m_port.setPortName(path);
    {
        QSignalBlocker blocker(&m_port);
        if (!m_port.open(QIODevice::ReadWrite)) {
            const int code = openFailureCode(m_port.error(), path);
            m_port.clearError();
            QString message = failureText("Unable to open com port", code);
            if (code == EACCES || code == EPERM)
                message += QLatin1Char('\n') + accessHint(path);
            throw AppError(message);
        }
    }
    applyLineSettings();
}

void SerialPortLink::applyLineSettings() {
    QSignalBlocker blocker(&m_port);
    const PortSettings& s = settings();
    const bool applied = m_port.setBaudRate(s.effectiveBaudRate()) &&
                         m_port.setDataBits(QSerialPort::DataBits(s.dataBits)) &&
                         m_port.setParity(toQt(s.parity)) && m_port.setStopBits(toQt(s.stopBits)) &&
                         m_port.setFlowControl(toQt(s.flow));
    if (!applied) {
        m_port.clearError();
        m_port.close();
        throw AppError(failureText("SetCommState function failed", EINVAL));
    }
    // The modem lines cannot be set on every device (a pseudo-terminal has none); the
    // board does not depend on them, so such a refusal is no reason to fail the open.
    m_port.setDataTerminalReady(s.dtr);
    if (toQt(s.flow) != QSerialPort::HardwareControl)
        m_port.setRequestToSend(false);
    m_port.clearError();
}

void SerialPortLink::close() {
    if (!m_port.isOpen())
        return;
    QSignalBlocker blocker(&m_port);
    if (!m_port.clear() && !deviceHungUp()) {
        m_port.clearError();
        throw AppError(failureText("PurgeComm function failed", EIO));
    }
    m_port.close();
    m_port.clearError();
}

void SerialPortLink::closeWhenSent() {
    if (!m_port.isOpen())
        return;
    QSignalBlocker blocker(&m_port);
    m_port.flush();
    ::tcdrain(int(m_port.handle()));
    m_port.close();
    m_port.clearError();
}

void SerialPortLink::writeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    if (!connected())
        throw AppError(failureText("WriteFile function failed", EBADF));
    ExchangeScope scope(m_port);
    if (m_port.write(bytes) != bytes.size())
        failTransfer("WriteFile function failed");
    // A write that times out is not reported: the request goes on to its read.
    const QDeadlineTimer deadline(500 * qint64(bytes.size()) + 1000);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime()))) {
            if (m_port.error() != QSerialPort::TimeoutError)
                failTransfer("WriteFile function failed");
            m_port.clearError();
            break;
        }
    }
    // Qt's wait for the write also takes in what the board sent meanwhile.
    scheduleDrainIfPending();
}

QByteArray SerialPortLink::read(int maxChars) {
    if (maxChars <= 0)
        return {};
    if (!connected())
        throw AppError(failureText("ReadFile function failed", EBADF));
    ExchangeScope scope(m_port);
    // Characters the system already holds are not in Qt's buffer until it is asked; they
    // count as waiting as much as those a previous read left in the buffer.
    if (m_port.bytesAvailable() < maxChars && !m_port.waitForReadyRead(0)) {
        if (m_port.error() != QSerialPort::TimeoutError && m_port.error() != QSerialPort::NoError)
            failTransfer("ReadFile function failed");
        m_port.clearError();
    }
    if (m_port.bytesAvailable() == 0 || replyGapMs() > 0)
        waitForReply(maxChars);
    QByteArray reply = m_port.read(maxChars);
    scheduleDrainIfPending();
    return reply;
}

// Waits until maxChars have come or the read's time-out has run out; with a reply gap, also
// until the line has been quiet for the gap after the last character.
void SerialPortLink::waitForReply(int maxChars) {
    // A wait that may have to give up early (Ctrl+C) looks at its flag this often.
    constexpr qint64 kInterruptPollMs = 20;
    const QDeadlineTimer deadline(readTimeoutMs(maxChars));
    QElapsedTimer quiet;
    quiet.start();
    qint64 seen = m_port.bytesAvailable();
    while (m_port.bytesAvailable() < maxChars) {
        if (interrupted())
            throw ExchangeInterrupted();
        qint64 wait = deadline.remainingTime();
        if (replyGapMs() > 0 && m_port.bytesAvailable() > 0)
            wait = qMin(wait, replyGapMs() - quiet.elapsed());
        if (wait <= 0)
            break;
        if (interruptFlag())
            wait = qMin(wait, kInterruptPollMs);
        if (!m_port.waitForReadyRead(int(wait))) {
            const QSerialPort::SerialPortError error = m_port.error();
            m_port.clearError();
            if (error == QSerialPort::TimeoutError)
                continue;
            if (error != QSerialPort::NoError || deviceHungUp())
                failTransfer("ReadFile function failed");
        }
        if (m_port.bytesAvailable() != seen) {
            seen = m_port.bytesAvailable();
            quiet.restart();
        }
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

void SerialPortLink::drainIdleInput() {
    if (!connected())
        return;
    QByteArray unread = m_port.readAll();
    {
        QSignalBlocker blocker(&m_port);
        while (m_port.waitForReadyRead(0))
            unread += m_port.readAll();
        const bool lost = m_port.error() != QSerialPort::NoError &&
                          m_port.error() != QSerialPort::TimeoutError && deviceHungUp();
        m_port.clearError();
        if (lost) {
            if (!unread.isEmpty())
                emit unreadInput(unread);
            loseDevice();
            emit errorWhileIdle(failureText("ReadFile function failed", EIO));
            return;
        }
    }
    if (!unread.isEmpty())
        emit unreadInput(unread);
}

// A device that has gone away makes Qt's read notifier fire without end: the read finds
// end-of-file (a hung-up terminal) and Qt calls it a ReadError, or the driver answers EIO
// (an unplugged adapter) and Qt calls it a ResourceError. Either way the port must close,
// or the event loop spins a core on it.
void SerialPortLink::onPortError(QSerialPort::SerialPortError error) {
    if (!connected())
        return;
    const bool gone =
        error == QSerialPort::ResourceError ||
        ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) && deviceHungUp());
    if (!gone)
        return;
    loseDevice();
    emit errorWhileIdle(failureText("ReadFile function failed", EIO));
}

bool SerialPortLink::deviceHungUp() const {
    if (!m_port.isOpen())
        return false;
    pollfd p{int(m_port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void SerialPortLink::failTransfer(const char* what) {
    m_port.clearError();
    if (deviceHungUp())
        loseDevice();
    throw AppError(failureText(what, EIO));
}

// The adapter is gone (unplugged, or the peer of a pseudo-terminal ended). Every further
// transfer would fail at once, so the port closes itself and says so once.
void SerialPortLink::loseDevice() {
    {
        QSignalBlocker blocker(&m_port);
        m_port.close();
        m_port.clearError();
    }
    emit deviceLost();
}
