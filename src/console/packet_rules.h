#pragma once

#include <QString>
#include <optional>

// The rules of a command text, as the two hints above the window's command table state them
// ("Пакет должен содержать чётное количество байт и заканчиваться символом " | " =>0x7C",
// "максимальное количество байт в команде не должно превышать 10  без "|""): hex bytes of
// two digits separated by ".", an even number of them, at most 10, ending in "|". A "." may
// stand before the "|" ("01.03.00.00.00.01.|") or not ("01.33.0A|"); digits of either case.
//
// Row 8, the maximum current of the converter, also takes three bytes: the window's own
// hand-set form "01.33.00|" carries the current in its third byte (CheckBox12), a setting of
// the board rather than a packet for the converter.
//
// The window sends whatever is typed, as the board's tool always did; vantrelctl checks
// every text before it opens the port.
struct PacketRuleBreak {
    enum class Rule {
        Empty,       // nothing at all
        NoBar,       // does not end in "|"
        NotHexBytes, // a character that is no part of "HH.HH.…|": `at`, 1-based
        NoBytes,     // "|" alone
        OddCount,    // `bytes` is odd
        TooMany,     // `bytes` is above 10
    };
    Rule rule = Rule::Empty;
    int bytes = 0;
    qsizetype at = 0;
};

inline constexpr int kMostPacketBytes = 10;

// The first rule the text breaks, or nothing. row is the command row (1 to 9, board order)
// the text is for, 0 for a text of no row.
std::optional<PacketRuleBreak> packetRuleBreak(const QString& text, int row = 0);

// The rule in words, for a message after the text: "does not end in "|"".
QString packetRuleText(const PacketRuleBreak& broken);
