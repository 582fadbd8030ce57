#pragma once

#include "link/exchange_port.h"

#include <QSerialPort>

// The board's port on Qt Serial Port. Reads and writes block inside the running handler
// (the event loop does not run meanwhile); between handlers, whatever the board sends is
// taken off the port by the idle drain and handed on as unreadInput.
class SerialPortLink : public ExchangePort {
    Q_OBJECT
public:
    explicit SerialPortLink(QObject* parent = nullptr);
    ~SerialPortLink() override;

    void open() override;
    void close() override;
    bool connected() const override;
    // Waits until every byte written has left the port, then releases the device without
    // dropping anything: the way a script ends its work. (close() drops pending output, as
    // the window's close button must.)
    void closeWhenSent();
    void writeBytes(const QByteArray& bytes) override;
    QByteArray read(int maxChars) override;

    // Where a port name leads on this system: a full path stays as it is, a bare name
    // such as "ttyUSB0" is looked for in /dev.
    static QString devicePath(const QString& portName);

private:
    void waitForReply(int maxChars);
    void drainIdleInput();
    void scheduleDrainIfPending();
    void onPortError(QSerialPort::SerialPortError error);
    void applyLineSettings();
    bool deviceGone() const;
    QString notOpenText(const char* what) const;
    [[noreturn]] void failTransfer(const char* what);
    void loseDevice();

    QSerialPort m_port;
    QString m_openPath; // the device as it was opened
    bool m_drainScheduled = false;
};
