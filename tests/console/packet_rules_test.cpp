// The rules of a command text that vantrelctl checks before it sends one: hex bytes of two
// digits separated by ".", an even number of them, at most 10, ending in "|".

#include "console/packet_rules.h"

#include <gtest/gtest.h>

namespace {

using Rule = PacketRuleBreak::Rule;

// One command text, the row it is checked for and the expected verdict. The row matters because
// the same text can pass in one and fail in another: "01.33.0A|" is accepted for row 8 but has an
// odd count for rows 0 and 7.
struct Case {
    const char* text;
    int row;
    // No value means the text keeps the rules. A text that breaks several names just the one
    // reported: eleven bytes are both odd and above 10, and OddCount is expected.
    std::optional<Rule> broken;
    const char* words; // packetRuleText, for the cases that break a rule
};

TEST(PacketRules, EveryRuleAndTheTextsThatKeepThem) {
    // Character positions in the words count from 1: in "01.3|" the bar at 5 stands where a second
    // digit is due. A "." after the last byte is optional and adds no byte, so "01.|" holds 1.
    const Case cases[] = {
        {"01.03.00.00.00.01.|", 0, std::nullopt, ""},
        {"01.06.00.01|", 1, std::nullopt, ""},
        {"0a.0B|", 0, std::nullopt, ""},
        {"01.02.03.04.05.06.07.08.09.0A.|", 0, std::nullopt, ""},
        {"", 0, Rule::Empty, "is empty; a packet is hex bytes ending in \"|\""},
        {"01.03.00.00.00.01.", 0, Rule::NoBar, "does not end in \"|\""},
        {"hello", 0, Rule::NoBar, "does not end in \"|\""},
        {"|", 0, Rule::NoBytes, "holds no byte before \"|\""},
        {"01.3|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 5)"},
        {"01.0G|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 5)"},
        {"0103|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 3)"},
        {"01..02|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 4)"},
        {"01.02|03|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 6)"},
        {".|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 1)"},
        {"01 02|", 0, Rule::NotHexBytes,
         "is not hex bytes of two digits separated by \".\" (character 3)"},
        {"01.33.0A|", 0, Rule::OddCount, "holds 3 bytes; a packet holds an even number of bytes"},
        {"01.|", 0, Rule::OddCount, "holds 1 byte; a packet holds an even number of bytes"},
        {"01.02.03.04.05.06.07.08.09.0A.0B.0C.|", 0, Rule::TooMany,
         "holds 12 bytes; a packet holds at most 10"},
        {"01.02.03.04.05.06.07.08.09.0A.0B.|", 0, Rule::OddCount,
         "holds 11 bytes; a packet holds an even number of bytes"},
        // The maximum-current row also takes the window's three-byte form, and only that.
        {"01.33.0A|", 8, std::nullopt, ""},
        {"02.33.14.|", 8, std::nullopt, ""},
        {"01.33.0A|", 7, Rule::OddCount, "holds 3 bytes; a packet holds an even number of bytes"},
        {"01.33.0A.0B.0C|", 8, Rule::OddCount,
         "holds 5 bytes; a packet holds an even number of bytes"},
    };
    for (const Case& c : cases) {
        // The cases share the assertions below, so a failure needs both text and row to tell which
        // case it was.
        SCOPED_TRACE(std::string(c.text) + " in row " + std::to_string(c.row));
        const std::optional<PacketRuleBreak> broken =
            packetRuleBreak(QString::fromLatin1(c.text), c.row);
        // ASSERT leaves the test on a mismatch, which makes it certain that c.broken holds a value
        // when it is dereferenced below.
        ASSERT_EQ(broken.has_value(), c.broken.has_value());
        if (broken) {
            EXPECT_EQ(broken->rule, *c.broken);
            EXPECT_EQ(packetRuleText(*broken).toStdString(), c.words);
        }
    }
}

} // namespace
