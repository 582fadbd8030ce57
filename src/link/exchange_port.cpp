/*
 * Puts the rules shared by all transports around the virtual steps that do the work. A public call
 * checks whether there is anything to do, runs the transport's step through traced(), and records
 * its success only once the step has returned. An AppError is recorded on its way to the caller.
 */
#include "link/exchange_port.h"

#include "base/app_error.h"
#include "link/wire_trace.h"

#include <cmath>

// Runs one step of the transport; a failure it raises is recorded before it goes on.
template <typename Step> auto ExchangePort::traced(Step step) {
    try {
        return step();
    } catch (const ExchangeInterrupted&) {
        // An interruption is not recorded as a failure; read() records it with the count it asked
        // for.
        throw;
    } catch (const AppError& error) {
        if (m_trace)
            m_trace->failed(error.message());
        throw;
    }
}

void ExchangePort::open() {
    if (connected())
        return;
    if (m_trace)
        m_trace->opening();
    traced([this] { openDevice(); });
    if (m_trace)
        m_trace->opened(m_settings);
}

void ExchangePort::close() {
    if (!connected())
        return;
    traced([this] { closeDevice(false); });
    traceClosed();
}

void ExchangePort::closeWhenSent() {
    if (!connected())
        return;
    traced([this] { closeDevice(true); });
    traceClosed();
}

void ExchangePort::writeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    traced([&] {
        // Must come before the send, or old input could be taken for the reply. A closed port
        // skips this and leaves the failure to sendBytes().
        if (m_dropBeforeRequest && connected()) {
            const QByteArray left = takeWaitingInput();
            if (m_trace && !left.isEmpty())
                m_trace->dropped(left);
        }
        sendBytes(bytes);
    });
    if (m_trace)
        m_trace->sent(bytes);
}

QByteArray ExchangePort::read(int maxChars, ReplyFormCheck form) {
    if (maxChars <= 0)
        return {};
    ReadPlan plan;
    plan.maxChars = maxChars;
    plan.replyGapMs = m_replyGapMs;
    // 0 turns the ending by form off, though the form itself is still handed on.
    plan.settleMs = m_replyEndByForm ? settleMs() : 0;
    plan.form = form;
    try {
        const Received got = traced([&] { return receive(plan); });
        if (m_trace)
            m_trace->received(maxChars, got.bytes, got.end);
        return got.bytes;
    } catch (const ExchangeInterrupted&) {
        if (m_trace)
            m_trace->interrupted(maxChars);
        throw;
    }
}

int ExchangePort::settleMs() const {
    // Start bit, data bits, parity bit, stop bits.
    const PortSettings& s = m_settings;
    const double stopBits = s.stopBits == PortSettings::StopBits::One          ? 1.0
                            : s.stopBits == PortSettings::StopBits::OneAndHalf ? 1.5
                                                                               : 2.0;
    const double bits =
        1 + s.dataBits + (s.parity == PortSettings::Parity::None ? 0 : 1) + stopBits;
    const double characterMs = bits * 1000.0 / qMax(1, s.effectiveBaudRate());
    // With 8 data bits, no parity and one stop bit at 9600 baud, a character is 10 bits or about
    // 1.04 ms, and three round to 3 ms. At 115200 they round to 0, which is raised to 1 because 0
    // would mean off.
    return qMax(1, int(std::lround(kSettleCharacters * characterMs)));
}

void ExchangePort::handOnUnreadInput(const QByteArray& bytes) {
    if (m_trace)
        m_trace->dropped(bytes);
    emit unreadInput(bytes);
}

void ExchangePort::reportIdleFailure(const QString& message) {
    if (m_trace)
        m_trace->failed(message);
    emit errorWhileIdle(message);
}

void ExchangePort::reportDeviceLost() {
    // Recorded before the signal: a slot that calls close() on the port, by then unconnected,
    // returns early and records nothing.
    traceClosed();
    emit deviceLost();
}

void ExchangePort::traceClosed() {
    if (m_trace)
        m_trace->closed();
}
