#pragma once

#include <QString>

// The window's own texts as the engineers know them from the board's documentation.
inline const QString kNotConnectedWarning =
    QStringLiteral("USB связь не установлена! откройте для связи соответствующий  СОМ порт");
// StaticText14 when the window opens (with a final blank) and after every close (without).
inline const QString kVersionCaptionAtStart = QStringLiteral("Версия прошивки ");
inline const QString kVersionCaptionAfterClose = QStringLiteral("Версия прошивки");
