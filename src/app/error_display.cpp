#include "app/error_display.h"

#include "app/app_error.h"
#include "app/dialogs.h"

#include <QSet>
#include <exception>

QString errorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorDisplay(const QString& message) {
    static QSet<QString> open;
    if (open.contains(message))
        return;
    open.insert(message);
    struct Closing {
        QSet<QString>& open;
        const QString& message;
        ~Closing() { open.remove(message); }
    } closing{open, message};
    Dialogs::current().showError(errorDisplayText(message));
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const AppError& error) {
        showErrorDisplay(error.message());
    } catch (const std::exception& error) {
        showErrorDisplay(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorDisplay(QString());
    }
}
