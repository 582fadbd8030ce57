#include "console/packet_rules.h"

#include "base/number_conversions.h"
#include "console/command_rows.h"

std::optional<PacketRuleBreak> packetRuleBreak(const QString& text, int row) {
    using Rule = PacketRuleBreak::Rule;
    if (text.isEmpty())
        return PacketRuleBreak{Rule::Empty};
    if (!text.endsWith(QLatin1Char('|')))
        return PacketRuleBreak{Rule::NoBar};
    const qsizetype end = text.size() - 1; // the "|"
    if (end == 0)
        return PacketRuleBreak{Rule::NoBytes};
    int bytes = 0;
    for (qsizetype i = 0; i < end;) {
        // A byte: two hex digits, then "." or the "|" (after the last byte only).
        for (const qsizetype digit : {i, i + 1}) {
            if (digit >= end || hexDigit(text.at(digit)) < 0)
                return PacketRuleBreak{Rule::NotHexBytes, bytes, digit + 1};
        }
        ++bytes;
        i += 2;
        if (i < end && text.at(i) != QLatin1Char('.'))
            return PacketRuleBreak{Rule::NotHexBytes, bytes, i + 1};
        ++i;
    }
    const bool maxCurrentForm = row == Row::MaxCurrent && bytes == 3;
    if (bytes % 2 != 0 && !maxCurrentForm)
        return PacketRuleBreak{Rule::OddCount, bytes};
    if (bytes > kMostPacketBytes)
        return PacketRuleBreak{Rule::TooMany, bytes};
    return std::nullopt;
}

QString packetRuleText(const PacketRuleBreak& broken) {
    using Rule = PacketRuleBreak::Rule;
    switch (broken.rule) {
    case Rule::Empty:
        return QStringLiteral("is empty; a packet is hex bytes ending in \"|\"");
    case Rule::NoBar:
        return QStringLiteral("does not end in \"|\"");
    case Rule::NotHexBytes:
        return QStringLiteral("is not hex bytes of two digits separated by \".\" (character %1)")
            .arg(broken.at);
    case Rule::NoBytes:
        return QStringLiteral("holds no byte before \"|\"");
    case Rule::OddCount:
        return QStringLiteral("holds %1 %2; a packet holds an even number of bytes")
            .arg(broken.bytes)
            .arg(broken.bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
    case Rule::TooMany:
        return QStringLiteral("holds %1 bytes; a packet holds at most %2")
            .arg(broken.bytes)
            .arg(kMostPacketBytes);
    }
    return QString();
}
