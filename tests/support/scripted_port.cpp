/*
 * Replaces the device behind an exchange port with in-memory buffers and callbacks. A write is
 * recorded and handed to the board callback, whose answer is appended to the input; reads take
 * from the front of that input, and open, close, write, read and vanish leave their mark in one
 * ordered event list.
 */
#include "scripted_port.h"

#include "base/app_error.h"

void ScriptedPort::openDevice() {
    if (!openError.isEmpty())
        throw AppError(openError);
    m_open = true;
    events << QStringLiteral("open");
}

void ScriptedPort::closeDevice(bool) {
    m_open = false;
    events << QStringLiteral("close");
}

void ScriptedPort::sendBytes(const QByteArray& bytes) {
    if (!writeError.isEmpty())
        throw AppError(writeError);
    writes << bytes;
    events << QStringLiteral("write ") + QString::fromLatin1(bytes);
    if (board)
        input += board(bytes);
}

ExchangePort::Received ScriptedPort::receive(const ReadPlan& plan) {
    const int maxChars = plan.maxChars;
    if (!readError.isEmpty())
        throw AppError(readError);
    readSizes << maxChars;
    events << QStringLiteral("read %1").arg(maxChars);
    if (input.isEmpty() && stream)
        input += stream();
    const QByteArray taken = input.left(maxChars);
    input.remove(0, taken.size());
    // A short read costs its whole time-out in virtual time: 4 characters waiting for a read of 10
    // are returned as Waiting, and readTimeoutMs(10) is added.
    if (taken.size() < maxChars)
        virtualMs += readTimeoutMs(maxChars);
    reads << taken;
    return {taken, taken.size() == maxChars ? ReadEnd::CountReached
                   : taken.isEmpty()        ? ReadEnd::TimedOut
                                            : ReadEnd::Waiting};
}

QByteArray ScriptedPort::takeWaitingInput() {
    const QByteArray waiting = input;
    input.clear();
    return waiting;
}

void ScriptedPort::drainIdle() {
    if (input.isEmpty())
        return;
    handOnUnreadInput(takeWaitingInput());
}

void ScriptedPort::vanish(const QString& message) {
    m_open = false;
    events << QStringLiteral("vanish");
    // connected() already answers false when the loss is reported.
    reportDeviceLost();
    reportIdleFailure(message);
}
