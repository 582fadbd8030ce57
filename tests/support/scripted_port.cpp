#include "scripted_port.h"

#include "base/app_error.h"

void ScriptedPort::open() {
    if (m_open)
        return;
    if (!openError.isEmpty())
        throw AppError(openError);
    m_open = true;
    events << QStringLiteral("open");
}

void ScriptedPort::close() {
    if (!m_open)
        return;
    m_open = false;
    events << QStringLiteral("close");
}

void ScriptedPort::writeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    if (!writeError.isEmpty())
        throw AppError(writeError);
    writes << bytes;
    events << QStringLiteral("write ") + QString::fromLatin1(bytes);
    if (board)
        input += board(bytes);
}

QByteArray ScriptedPort::read(int maxChars) {
    if (maxChars <= 0)
        return {};
    if (!readError.isEmpty())
        throw AppError(readError);
    readSizes << maxChars;
    events << QStringLiteral("read %1").arg(maxChars);
    if (input.isEmpty() && stream)
        input += stream();
    const QByteArray taken = input.left(maxChars);
    input.remove(0, taken.size());
    if (taken.size() < maxChars)
        virtualMs += readTimeoutMs(maxChars);
    reads << taken;
    return taken;
}

void ScriptedPort::drainIdle() {
    if (input.isEmpty())
        return;
    const QByteArray unread = input;
    input.clear();
    emit unreadInput(unread);
}

void ScriptedPort::vanish(const QString& message) {
    m_open = false;
    events << QStringLiteral("vanish");
    emit deviceLost();
    emit errorWhileIdle(message);
}
