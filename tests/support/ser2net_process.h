#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's ser2net publishing one device (a simulated board's pseudo-terminal) on 127.0.0.1,
// as a port server in a drive cabinet publishes its serial ports: raw TCP, or Telnet with the
// COM port control of RFC 2217. It listens on a port the system has just found free, so that
// two test runs at once never share one, with a configuration file of its own; it runs until
// stop() or its end.
class Ser2netProcess {
public:
    enum class Accepter { RawTcp, Rfc2217 };

    Ser2netProcess(const QString& device, Accepter accepter);
    ~Ser2netProcess();
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    // Whether it listens; when not, why.
    bool listening() const { return m_port != 0; }
    const QString& startError() const { return m_startError; }
    // The port name a program opens: "socket://127.0.0.1:N" or "rfc2217://127.0.0.1:N".
    QString portName() const;

    // Ends it as its stop signal does; its connection and the device close with it.
    void stop();

private:
    bool start(const QString& device, quint16 port);

    Accepter m_accepter;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_startError;
};

// A TCP port on 127.0.0.1 that nothing listens on as this returns.
quint16 freeLocalPort();
// Whether something listens on 127.0.0.1 at `port`, by the system's table of sockets.
bool listensLocally(quint16 port);
