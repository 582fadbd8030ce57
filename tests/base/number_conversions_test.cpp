// The platform's number conversions as the original tool had them, error texts included:
// the hexadecimal reading rule, the label number format with the user's decimal separator,
// rounding, whole and decimal numbers typed by the engineer, the cut of a text.

#include "base/number_conversions.h"
#include "decimal_separator.h"
#include "error_of.h"

#include <gtest/gtest.h>

#include <limits>

// Reading skips leading blanks and tabs, takes an optional sign, then an optional 0x or 0X, and
// stops at the first character that is no hexadecimal digit. Nothing is refused: "1G2" gives 1,
// and a text without a leading digit, such as "zz" or "$10", gives 0.
TEST(HexReading, TheReadingRule) {
    const struct {
        const char* text;
        long long value;
    } cases[] = {
        {"01F4", 500}, {"ffff", 65535}, {"FFFF", 65535}, {"0000", 0},    {"", 0},
        {"zz", 0},     {"1G2", 1},      {"  1A", 26},    {"\t1A", 26},   {"-1A", -26},
        {"+1A", 26},   {"0x1A", 26},    {"0X1a", 26},    {"-0x10", -16}, {"0x", 0},
        {" 0-0", 0},   {"1 2", 1},      {"x1", 0},       {"$10", 0},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the streamed text
    // names the row.
    for (const auto& c : cases)
        EXPECT_EQ(readHex(QString::fromLatin1(c.text)), c.value) << "text: " << c.text;
}

// The exponent form starts where the rounded value needs more than 15 digits before the separator,
// and for small values between 0.00001, still plain, and 0.000001234. The choice follows the
// rounding: 999999999999999.9 is below 1E15 but prints as 1E15.
TEST(LabelNumberFormat, GeneralFormatWith15SignificantDigits) {
    // The expected texts hold a point, so the separator is set here and not left to the user's
    // settings.
    const DecimalSeparator point('.');
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {5.0, "5"},
        {12.34, "12.34"},
        {1092.0, "1092"},
        {-2.5, "-2.5"},
        {100.0, "100"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.00001, "0.00001"},
        {0.000001234, "1.234E-6"},
        {999999999999999.9, "1E15"}, // rounding at the 15th digit carries over
        {0.1 + 0.2, "0.3"},
        {740.4000000000001, "740.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLabelNumber(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(LabelNumberFormat, UsesTheUsersDecimalSeparator) {
    const DecimalSeparator comma(',');
    EXPECT_EQ(formatLabelNumber(12.34), QStringLiteral("12,34"));
    // The zero before the separator is not one of the 15 significant digits.
    EXPECT_EQ(formatLabelNumber(0.274725274725275), QStringLiteral("0,274725274725275"));
    EXPECT_EQ(formatLabelNumber(18.0), QStringLiteral("18"));
}

// Binary holds 1.25 and 1.75 exactly, so they are true halves: 12.5 tenths go to 12, giving 1.2,
// and 17.5 tenths go to 18, giving 1.8.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {2.5, 0, 2.0}, {3.5, 0, 4.0},  {-2.5, 0, -2.0}, {2.4999, 0, 2.0},
        {2.6, 0, 3.0}, {1.25, 1, 1.2}, {1.75, 1, 1.8},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.decimals), c.rounded)
            << c.value << " to " << c.decimals;
}

// Hexadecimal texts may fill all 32 bits, so $FFFFFFFF reads as -1, while a decimal text must fit
// the signed range. Leading zeros do not mean octal.
TEST(StrToInt, AcceptsThePlatformsIntegerForms) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"500", 500},
        {"  300", 300},
        {"+7", 7},
        {"-5", -5},
        {"0", 0},
        {"$12C", 300},
        {"$12c", 300},
        {"0x12C", 300},
        {"0X12c", 300},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToInt(QString::fromLatin1(c.text)), c.value) << "text: " << c.text;
}

// Blanks are accepted only in front: "  300" is read above, "12 " is refused here. The message
// quotes the text unchanged, blanks included.
TEST(StrToInt, RefusesEverythingElseWithThePlatformsText) {
    const char* texts[] = {"",   "abc",        "12 ",        "1.5", "-",   "+",  "$",
                           "0x", "2147483648", "$100000000", "- 5", "1e3", "12a"};
    for (const char* text : texts) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(raisedMessage([&] { strToInt(t); }),
                  QStringLiteral("'%1' is not a valid integer value").arg(t))
            << "text: " << text;
    }
}

// Unlike whole numbers, a blank after the number is accepted. Digits may be missing on one side of
// the separator, but not on both.
TEST(StrToFloat, ReadsWithTheUsersSeparator) {
    const DecimalSeparator comma(',');
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12,34", 12.34}, {" 5 ", 5.0}, {"-0,5", -0.5}, {"1,5E3", 1500.0},
        {"1e-2", 0.01},   {",5", 0.5},  {"7,", 7.0},    {"+3", 3.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(strToFloat(QString::fromLatin1(c.text)), c.value) << c.text;

    // The comma is still in force, so "12.34" fails on its point; "1e999" is beyond the range of a
    // double.
    const char* refused[] = {"", "12.34", "abc", "1,2,3", "1e", "e5", ",", "1 2", "1e999"};
    for (const char* text : refused) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(raisedMessage([&] { strToFloat(t); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(t))
            << "text: " << text;
    }
}

// A start of 0 counts as 1 without shortening the count: 0,2 gives "AB", not "A". A start past the
// end, or a count of zero or less, gives an empty text.
TEST(CutText, OneBasedStartAndAClippedCount) {
    const QString text = QStringLiteral("ABCDEFGH");
    const struct {
        qsizetype start;
        qsizetype count;
        const char* cut;
    } cases[] = {{1, 2, "AB"}, {3, 2, "CD"}, {7, 5, "GH"}, {8, 1, "H"}, {9, 1, ""},
                 {20, 2, ""},  {2, 0, ""},   {2, -1, ""},  {0, 2, "AB"}};
    for (const auto& c : cases)
        EXPECT_EQ(cutText(text, c.start, c.count), QString::fromLatin1(c.cut))
            << c.start << "," << c.count;
}
