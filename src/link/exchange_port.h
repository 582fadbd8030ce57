#pragma once

#include "base/cp1251.h"
#include "link/port_failure.h"
#include "link/port_settings.h"
#include "link/read_rules.h"
#include "link/reply_form.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <csignal>

class WireTrace;

// The board's port as every board operation sees it. Each request is a write followed by a
// read inside one handler; nothing returns to the event loop in between. Failures raise
// AppError with the port's failure text.
//
// A transport (the serial device of SerialPortLink, the network connection of
// NetworkPortLink) implements the protected functions below; PortByName chooses one by the
// port's name and hands them on to it. This class keeps what every transport shares:
// the rules a read ends by (ReadRules, given to receive()), the dropping of input left
// before a request, and the wire trace, which records each public call whatever the
// transport.
class ExchangePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const PortSettings& settings() const { return m_settings; }
    void setSettings(const PortSettings& settings) { m_settings = settings; }

    // Opens the device with the present settings; the port is then connected.
    // Opening a connected port changes nothing.
    void open();
    // Drops pending input and output and releases the device; a closed port is left alone.
    void close();
    // Waits until every byte written has left the port, then releases the device without
    // dropping anything: the way a script ends its work. (close() drops pending output, as
    // the window's close button must.)
    void closeWhenSent();
    virtual bool connected() const = 0;

    // Sends the bytes exactly as given: no line end, no terminator.
    void writeBytes(const QByteArray& bytes);
    // Sends a text as its Windows-1251 bytes.
    void writeText(const QString& text) { writeBytes(toCp1251(text)); }

    // Returns 0 to maxChars characters: at once with what is already waiting, or else
    // after maxChars have come or 10 x maxChars + 10 ms have passed, whichever is first.
    // A short or empty result is no error. maxChars = 0 returns at once. `form` is the form
    // the reply should have; it ends the read early only with replyEndByForm.
    QByteArray read(int maxChars, ReplyFormCheck form = nullptr);

    static int readTimeoutMs(int maxChars) { return 10 * maxChars + 10; }

    // Ends a read once characters have come and the line has then stayed quiet this long,
    // whether or not they were already waiting: the board has finished its reply. 0, the
    // window's way, keeps the timing above exactly.
    int replyGapMs() const { return m_replyGapMs; }
    void setReplyGapMs(int ms) { m_replyGapMs = ms; }

    // Ends a read a settling time after its reply has become whole by its form, unless more
    // comes meanwhile: vantrelctl's way. Off by default, so that the window's reads keep
    // their timing.
    bool replyEndByForm() const { return m_replyEndByForm; }
    void setReplyEndByForm(bool on) { m_replyEndByForm = on; }
    // The settling time: a few character times at the line's present speed.
    int settleMs() const;
    static constexpr int kSettleCharacters = 3;

    // Drops whatever input waits before each request goes out, recording it in the trace:
    // vantrelctl's way. The window leaves that to its idle drain between handlers.
    void setDropBeforeRequest(bool on) { m_dropBeforeRequest = on; }

    // A flag that a signal handler sets (Ctrl+C at a terminal): a read that is waiting
    // gives up within a few milliseconds and raises ExchangeInterrupted. None by default.
    const volatile std::sig_atomic_t* interruptFlag() const { return m_interrupt; }
    void setInterruptFlag(const volatile std::sig_atomic_t* flag) { m_interrupt = flag; }
    bool interrupted() const { return m_interrupt && *m_interrupt; }

    // The trace every exchange of this port is recorded in; none by default. The trace
    // must outlive the port's use of it.
    void setTrace(WireTrace* trace) { m_trace = trace; }

    // The language of the cause in a failure's second line: the window's Russian by default.
    CauseLanguage causeLanguage() const { return m_causeLanguage; }
    void setCauseLanguage(CauseLanguage language) { m_causeLanguage = language; }

signals:
    // Characters that arrived while no handler was running, taken off the port by the
    // idle drain so that no later read sees them.
    void unreadInput(const QByteArray& bytes);
    // The device went away while connected; the port has closed itself.
    void deviceLost();
    // A failure the port met while no handler was running, for the error display.
    void errorWhileIdle(const QString& message);

protected:
    friend class PortByName;

    struct Received {
        QByteArray bytes;
        ReadEnd end = ReadEnd::TimedOut;
    };

    // The transport. Each raises AppError with the port's failure text when it fails.
    virtual void openDevice() = 0;
    virtual void closeDevice(bool sendPending) = 0;
    virtual void sendBytes(const QByteArray& bytes) = 0;
    // Waits as ReadRules over the plan say and takes up to plan.maxChars characters.
    virtual Received receive(const ReadPlan& plan) = 0;
    // Takes whatever input waits, at once.
    virtual QByteArray takeWaitingInput() = 0;

    // For a transport whose input or failure comes while no handler runs: each is recorded
    // in the trace, then signalled.
    void handOnUnreadInput(const QByteArray& bytes);
    void reportIdleFailure(const QString& message);
    void reportDeviceLost();
    // The transport released the device on its own (its destructor).
    void traceClosed();

private:
    template <typename Step> auto traced(Step step);

    PortSettings m_settings;
    int m_replyGapMs = 0;
    bool m_replyEndByForm = false;
    bool m_dropBeforeRequest = false;
    const volatile std::sig_atomic_t* m_interrupt = nullptr;
    WireTrace* m_trace = nullptr;
    CauseLanguage m_causeLanguage = CauseLanguage::Russian;
};
