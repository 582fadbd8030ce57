#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// An error of the program's platform layer: the serial port, a number conversion, the
// settings file. It ends the handler that raised it and is shown by the error display;
// whatever the handler did before it stays done.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A board exchange given up because the user asked to stop (Ctrl+C).
class ExchangeInterrupted : public AppError {
public:
    ExchangeInterrupted() : AppError(QStringLiteral("interrupted")) {}
};
