#pragma once

#include <QByteArray>
#include <QString>

// The program's own texts as the engineers know them from the board's documentation,
// written out once for every test that expects them.

// The box every board operation shows instead of its work while the port is closed.
inline const QString kNotConnectedWarning =
    QStringLiteral("USB связь не установлена! откройте для связи соответствующий  СОМ порт");

// StaticText14 when the window opens (with a final blank) and after every close (without).
inline const QString kVersionCaptionAtStart = QStringLiteral("Версия прошивки ");
inline const QString kVersionCaptionAfterClose = QStringLiteral("Версия прошивки");

// The box after an open, or a Flash read, that got not a single character back.
inline QString silentBoardText(const QString& port) {
    return QStringLiteral("Контроллер не ответил на порту %1: проверьте порт, кабель и питание "
                          "платы.")
        .arg(port);
}

// The error a transfer ("ReadFile", "WriteFile") or the idle drain gives when the device has
// gone away: the original text, then the port and what happened to it.
inline QString deviceGoneText(const char* transfer, const QString& path) {
    return QStringLiteral("%1 function failed (win error code: 5)\n"
                          "Устройство %2 отключено (вынут адаптер USB?), порт закрыт.")
        .arg(QLatin1String(transfer), path);
}

// A version reply filled up to the 256 characters the query asks for, so that its read
// returns at once instead of waiting out its 2.57 s.
inline QByteArray fullVersionReply(const QByteArray& start) {
    return start + QByteArray(256 - start.size(), 'x');
}
