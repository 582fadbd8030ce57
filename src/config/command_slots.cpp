#include "config/command_slots.h"

#include "base/cp1251.h"

namespace {

QString unstorable(const QString& text, bool isName) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QStringLiteral("перевод строки");
        if (c.isNull())
            return QStringLiteral("нулевой символ (код 00)");
        if (isName && c == QLatin1Char(']'))
            return QStringLiteral("закрывающую квадратную скобку «]»");
        if (fromCp1251(toCp1251(QString(c))) != QString(c)) {
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            return QStringLiteral("символ «%1», которого нет в кодировке Windows-1251")
                .arg(text.mid(i, length));
        }
    }
    return QString();
}

} // namespace

QString unstorableInName(const QString& name) {
    return unstorable(name, true);
}

QString unstorableInCommand(const QString& command) {
    return unstorable(command, false);
}
