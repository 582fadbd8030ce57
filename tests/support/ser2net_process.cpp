/*
 * Runs ser2net as a child process that publishes one serial device on a local TCP port. The
 * constructor looks for a free port, writes a configuration naming it and starts the program, then
 * polls the system's socket table until the port shows as listening. Only then is the port number
 * stored, which is what marks the object as listening; a failed try leaves its reason in the error
 * text and the next try takes a newly found port.
 */
#include "ser2net_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace {

constexpr int kStartWaitMs = 10000;
// A port another program took between the look for a free one and ser2net's start: a few
// tries with another.
constexpr int kStartTries = 3;

} // namespace

quint16 freeLocalPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe closes on return, so the port is free but not reserved.
    return probe.serverPort();
}

bool listensLocally(quint16 port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "sl local_address rem_address st ...": 0100007F is 127.0.0.1, state 0A is LISTEN.
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        // simplified() strips the leading blanks, so that index 0 is the "sl" column on each row;
        // the size check passes over the empty piece after the last line break.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

Ser2netProcess::Ser2netProcess(const QString& device, Accepter accepter) : m_accepter(accepter) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < kStartTries && !listening(); ++attempt) {
        const quint16 port = freeLocalPort();
        if (port != 0 && start(device, port))
            m_port = port;
    }
}

Ser2netProcess::~Ser2netProcess() {
    stop();
}

bool Ser2netProcess::start(const QString& device, quint16 port) {
    if (!m_dir.isValid()) {
        m_startError = QStringLiteral("no folder for the configuration");
        return false;
    }
    const QString configuration = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(configuration);
    const QString accepter = m_accepter == Accepter::Rfc2217 ? QStringLiteral("telnet(rfc2217),tcp")
                                                             : QStringLiteral("tcp");
    // "local": the pseudo-terminal has no modem lines to wait for.
    const QByteArray text = QStringLiteral("connection: &board\n"
                                           "  accepter: %1,127.0.0.1,%2\n"
                                           "  connector: serialdev,%3,9600n81,local\n")
                                .arg(accepter)
                                .arg(port)
                                .arg(device)
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        m_startError = file.errorString();
        return false;
    }
    // Closing flushes the text to disk before ser2net reads it.
    file.close();
    stop();
    m_process.start(QStringLiteral("ser2net"),
                    {"-n", "-c", configuration, "-P", m_dir.filePath(QStringLiteral("pid"))});
    if (!m_process.waitForStarted()) {
        m_startError = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartWaitMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (listensLocally(port))
            return true;
        QThread::msleep(5);
    }
    m_startError = QStringLiteral("ser2net did not listen on port %1: %2")
                       .arg(port)
                       .arg(QString::fromLocal8Bit(m_process.readAll()));
    stop();
    return false;
}

// Meaningful only once listening() is true; before that the number is 0. The scheme must match the
// accepter start() wrote into the configuration.
QString Ser2netProcess::portName() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_accepter == Accepter::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("socket"))
        .arg(m_port);
}

void Ser2netProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Returns at once when the process has already ended; after kill() it waits for the end to
    // take effect.
    m_process.waitForFinished();
}
