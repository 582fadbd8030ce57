#pragma once

#include "link/port_settings.h"
#include "link/read_rules.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <functional>

// A record of what crossed the wire, for support: one line per event, written as it
// happens. ExchangePort records every open, close, write, read, dropped input, failure and
// interrupted wait of a port given a trace, whatever its transport. A line:
//
//     <ms> <event> <what>
//
// ms: milliseconds since the port opened, one decimal, right-aligned in 9 places. Events:
//     open   the port and its settings: "/dev/ttyUSB0 9600 8N1 flow none"
//     out    bytes sent: "<count>: <hex>  "<text>""
//     in     a read: "<got> of <asked>, <why it ended>: <hex>  "<text>"" (no bytes: no colon)
//     drop   input no read asked for, taken off the line and dropped: as out
//     fail   a failure, its lines joined by " / "
//     stop   a read given up at the user's request: "<asked> asked, interrupted"
//     close  the port released
// Hex is upper case, a blank between bytes; text is Windows-1251 with the bytes that do not
// print as \xNN (shownCp1251). A trace file is appended to, and starts with a line "# ...".
class WireTrace {
public:
    using Trouble = std::function<void(const QString& message)>;

    // path "-" writes to standard error. When the file cannot be written, now or later,
    // `trouble` is called once with a message and the trace writes nothing more.
    WireTrace(const QString& path, const QString& program, Trouble trouble);

    bool writing() const { return m_file.isOpen(); }

    void opening(); // starts the clock: the times count from the open
    void opened(const PortSettings& settings);
    void closed();
    void sent(const QByteArray& bytes);
    void received(int asked, const QByteArray& got, ReadEnd end);
    void dropped(const QByteArray& bytes);
    void failed(const QString& message);
    void interrupted(int asked);

    // The parts of a line, for whoever reads or tests the format.
    static QString bytesField(const QByteArray& bytes); // "<hex>  "<text>""
    static QString settingsField(const PortSettings& settings);

private:
    void write(const char* event, const QString& what);
    void fail(const QString& reason);

    QString m_path;
    QFile m_file;
    Trouble m_trouble;
    QElapsedTimer m_clock;
};
