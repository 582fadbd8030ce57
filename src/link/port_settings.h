#pragma once

#include <QString>
#include <QStringList>

// The line settings of the board's port. They start from fixed values, may be changed in
// the settings dialog on every open, and are kept only while the program runs.
struct PortSettings {
    enum class StopBits { One, OneAndHalf, Two };
    enum class Parity { None, Odd, Even, Mark, Space };

    // Flow control as the port sees it; the dialog's "Hardware", "Software" and "None"
    // are three fixed combinations, "Custom" leaves these as they are.
    struct Flow {
        bool rtsHandshake = false; // RTS raised by the driver while input can be taken
        bool ctsOutput = false;    // output waits for CTS
        bool xonXoffIn = false;
        bool xonXoffOut = false;
        bool operator==(const Flow&) const = default;
    };

    QString portName = QStringLiteral("COM5");
    int baudRate = 9600;       // one of baudRateChoices(), used unless customBaud
    bool customBaud = false;   // the dialog's "Custom" entry
    int customBaudRate = 9600; // the rate "Custom" stands for
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    Flow flow;
    bool dtr = true; // not in the dialog: on while the port is open

    int effectiveBaudRate() const { return customBaud ? customBaudRate : baudRate; }
    bool operator==(const PortSettings&) const = default;
};

// A serial port as the system describes it. The description and the maker tell two USB
// serial adapters apart; either may be empty.
struct SerialPortEntry {
    QString portName; // what is opened: "ttyUSB0", or a device path
    QString description;
    QString manufacturer;
    // The adapter's name that survives a re-plug: its link under /dev/serial/by-id/ (a full
    // path), or empty.
    QString stableName = {};
    bool operator==(const SerialPortEntry&) const = default;
};

// The port as the settings dialog lists it: its name, the name under /dev/serial/by-id/ when
// it has one, then the adapter as the system knows it,
// "ttyUSB0 [usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0] — FT232R USB UART (FTDI)"; the
// name alone when the system knows nothing.
QString portEntryText(const SerialPortEntry& entry);

// The choices of the settings dialog, in the order it lists them.
QStringList baudRateChoices();    // "Custom", "110", ... "256000"
QStringList dataBitsChoices();    // "5" to "8"
QStringList stopBitsChoices();    // "1", "1.5", "2"
QStringList parityChoices();      // "None", "Odd", "Even", "Mark", "Space"
QStringList flowControlChoices(); // "Hardware", "Software", "None", "Custom"

// Index of the present setting in each list of choices.
int baudRateIndex(const PortSettings& s);
int dataBitsIndex(const PortSettings& s);
int stopBitsIndex(const PortSettings& s);
int parityIndex(const PortSettings& s);
int flowControlIndex(const PortSettings& s); // "Custom" when the flags match no fixed choice

// Takes the dialog's selections over into the settings, all at once.
void applyChoices(PortSettings& s, const QString& portName, int baudIndex, int dataBitsIndex,
                  int stopBitsIndex, int parityIndex, int flowIndex);
