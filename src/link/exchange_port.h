#pragma once

#include "base/cp1251.h"
#include "link/port_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <csignal>

// The board's serial port as every board operation sees it. Each request is a write
// followed by a read inside one handler; nothing returns to the event loop in between.
// Failures raise AppError with the port's failure text.
class ExchangePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const PortSettings& settings() const { return m_settings; }
    void setSettings(const PortSettings& settings) { m_settings = settings; }

    // Opens the device with the present settings; the port is then connected.
    // Opening a connected port changes nothing.
    virtual void open() = 0;
    // Drops pending input and output and releases the device; a closed port is left alone.
    virtual void close() = 0;
    virtual bool connected() const = 0;

    // Sends the bytes exactly as given: no line end, no terminator.
    virtual void writeBytes(const QByteArray& bytes) = 0;
    // Sends a text as its Windows-1251 bytes.
    void writeText(const QString& text) { writeBytes(toCp1251(text)); }

    // Returns 0 to maxChars characters: at once with what is already waiting, or else
    // after maxChars have come or 10 x maxChars + 10 ms have passed, whichever is first.
    // A short or empty result is no error. maxChars = 0 returns at once.
    virtual QByteArray read(int maxChars) = 0;

    static int readTimeoutMs(int maxChars) { return 10 * maxChars + 10; }

    // Ends a read once characters have come and the line has then stayed quiet this long,
    // whether or not they were already waiting: the board has finished its reply. 0, the
    // window's way, keeps the timing above exactly.
    int replyGapMs() const { return m_replyGapMs; }
    void setReplyGapMs(int ms) { m_replyGapMs = ms; }

    // A flag that a signal handler sets (Ctrl+C at a terminal): a read that is waiting
    // gives up within a few milliseconds and raises ExchangeInterrupted. None by default.
    const volatile std::sig_atomic_t* interruptFlag() const { return m_interrupt; }
    void setInterruptFlag(const volatile std::sig_atomic_t* flag) { m_interrupt = flag; }
    bool interrupted() const { return m_interrupt && *m_interrupt; }

signals:
    // Characters that arrived while no handler was running, taken off the port by the
    // idle drain so that no later read sees them.
    void unreadInput(const QByteArray& bytes);
    // The device went away while connected; the port has closed itself.
    void deviceLost();
    // A failure the port met while no handler was running, for the error display.
    void errorWhileIdle(const QString& message);

private:
    PortSettings m_settings;
    int m_replyGapMs = 0;
    const volatile std::sig_atomic_t* m_interrupt = nullptr;
};
