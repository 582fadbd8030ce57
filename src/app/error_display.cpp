/*
 * Turns errors into modal boxes. runHandler() catches what escapes a handler, showEscapedError()
 * gets a text out of the exception, and showErrorDisplay() shows it unless a box for that same
 * text is open.
 */
#include "app/error_display.h"

#include "app/dialogs.h"
#include "base/app_error.h"

#include <QSet>
#include <exception>

QString errorDisplayText(const QString& message) {
    // "Port 3" gets a full stop because '3' sorts after '.', while "Failed!" stays as it is
    // because '!' sorts before it.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorDisplay(const QString& message) {
    static QSet<QString> open;
    if (open.contains(message))
        return;
    open.insert(message);
    // Removing the message in a destructor frees it even if showError() throws; otherwise that
    // message could never be shown again.
    struct Closing {
        QSet<QString>& open;
        const QString& message;
        ~Closing() { open.remove(message); }
    } closing{open, message};
    Dialogs::current().showError(errorDisplayText(message));
}

void showEscapedError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        showErrorDisplay(appError.message());
    } catch (const std::exception& standardError) {
        showErrorDisplay(QString::fromLocal8Bit(standardError.what()));
    } catch (...) {
        showErrorDisplay(QString());
    }
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        showEscapedError(std::current_exception());
    }
}
