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

    bool connected() const override;

    // Where a port name leads on this system: a full path stays as it is, a bare name
    // such as "ttyUSB0" is looked for in /dev, then among the adapters' names under
    // /dev/serial/by-id/ ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").
    static QString devicePath(const QString& portName);

protected:
    void openDevice() override;
    void closeDevice(bool sendPending) override;
    void sendBytes(const QByteArray& bytes) override;
    Received receive(const ReadPlan& plan) override;
    QByteArray takeWaitingInput() override;

private:
    void pullWaitingInput(const char* what);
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
