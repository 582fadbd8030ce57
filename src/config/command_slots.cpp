/*
 * Finds the first character of a text that cannot be stored and puts it into words. findUnstorable
 * does the search; the two exported wrappers differ only in whether "]" counts, and give an empty
 * text when nothing is found.
 */
#include "config/command_slots.h"

#include "base/cp1251.h"

#include <QCoreApplication>

namespace {

QString unstorableInWords(const QString& text, bool isName) {
    const std::optional<Unstorable> found = findUnstorable(text, isName);
    if (!found)
        return QString();
    switch (found->kind) {
    case Unstorable::Kind::LineBreak:
        return QCoreApplication::translate("ConfigFile", "перевод строки");
    case Unstorable::Kind::Nul:
        return QCoreApplication::translate("ConfigFile", "нулевой символ (код 00)");
    case Unstorable::Kind::ClosingBracket:
        return QCoreApplication::translate("ConfigFile", "закрывающую квадратную скобку «]»");
    // Handled after the switch, since this message alone carries the character itself.
    case Unstorable::Kind::OutsideCp1251:
        break;
    }
    return QCoreApplication::translate("ConfigFile",
                                       "символ «%1», которого нет в кодировке Windows-1251")
        .arg(found->character);
}

} // namespace

std::optional<Unstorable> findUnstorable(const QString& text, bool isName) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return Unstorable{Unstorable::Kind::LineBreak, {}};
        if (c.isNull())
            return Unstorable{Unstorable::Kind::Nul, {}};
        if (isName && c == QLatin1Char(']'))
            return Unstorable{Unstorable::Kind::ClosingBracket, {}};
        // Compares one UTF-16 unit with its round trip, so a real "?" passes because it comes back
        // as itself.
        if (fromCp1251(toCp1251(QString(c))) != QString(c)) {
            // A character beyond U+FFFF is two units and the scan stops at the first, so both are
            // taken; an unpaired half is returned alone.
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            return Unstorable{Unstorable::Kind::OutsideCp1251, text.mid(i, length)};
        }
    }
    return std::nullopt;
}

QString unstorableInName(const QString& name) {
    return unstorableInWords(name, true);
}

QString unstorableInCommand(const QString& command) {
    return unstorableInWords(command, false);
}
