// The plain rules of the command rows: the reply-code cut, the hexadecimal reading of the
// code, the read-outs in the label number format, and the platform's number conversions
// with their error texts.

#include "base/app_error.h"
#include "base/number_conversions.h"
#include "console/command_rows.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

class DecimalSeparator {
public:
    explicit DecimalSeparator(QChar separator) : m_saved(decimalSeparator()) {
        setDecimalSeparator(separator);
    }
    ~DecimalSeparator() { setDecimalSeparator(m_saved); }

private:
    QChar m_saved;
};

// The message a conversion raises, or nothing when it succeeds.
template <typename F> std::optional<QString> raisedMessage(F&& convert) {
    try {
        convert();
    } catch (const AppError& error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

TEST(ReplyCode, CutAfterTheFirstMarker) {
    const struct {
        const char* reply;
        const char* code;
    } cases[] = {
        {"r: 01 F4", "01F4"},
        {"ABCDEFGH", "CDFG"}, // no marker: 3rd, 4th, 6th, 7th characters
        {"r: 1", "1"},        // clipped at the end
        {"r: 01", "01"},      // second half starts past the end
        {"r:", ""},
        {"", ""},
        {"AB", ""},                       // no marker, shorter than the first cut
        {"xxr: 12 34r: 56 78", "1234"},   // cut at the first marker
        {"noise r:  0A-0B tail", " 0-0"}, // the skipped characters need not be blanks
        {"r: 01 F4 extra bytes", "01F4"},
        {"R: 01 F4", " 0 F"}, // the marker is lower-case only
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyCode(QString::fromLatin1(c.reply)), QString::fromLatin1(c.code))
            << "reply: " << c.reply;
}

TEST(ReplyCode, CyrillicCharactersCountOnePositionEach) {
    // Cyrillic characters of a Windows-1251 reply are one position each.
    EXPECT_EQ(replyCode(QStringLiteral("ЖЖr: АБ ВГ")), QStringLiteral("АБВГ"));
    EXPECT_EQ(replyCode(QStringLiteral("ЯЯЮЭЬЫЪ")), QStringLiteral("ЮЭЫЪ"));
}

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
    for (const auto& c : cases)
        EXPECT_EQ(readHex(QString::fromLatin1(c.text)), c.value) << "text: " << c.text;
}

TEST(LabelNumberFormat, GeneralFormatWith15SignificantDigits) {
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
    EXPECT_EQ(formatLabelNumber(0.274725274725275), QStringLiteral("0,274725274725275"));
    EXPECT_EQ(formatLabelNumber(18.0), QStringLiteral("18"));
}

// The read-outs of the read-frequency and read-current rows, from the reply code through
// the hexadecimal reading to the label texts, character for character.
TEST(ReadOuts, ValueTable) {
    const DecimalSeparator point('.');
    const struct {
        const char* reply;
        long long n;
        const char* frequency;
        const char* speed;
        const char* current;
    } cases[] = {
        {"r: 00 00", 0, "0", "0", "0"},
        {"r: 01 F4", 500, "5", "300", "0.274725274725275"},
        {"r: 04 D2", 1234, "12.34", "740.4", "0.678021978021978"},
        {"r: 07 1C", 1820, "18.2", "1092", "1"},
        {"r: FF FF", 65535, "655.35", "39320.99992", "36.0082417582418"},
        {"", 0, "0", "0", "0"}, // no reply: the code is empty and reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const long long n = readHex(replyCode(QString::fromLatin1(c.reply)));
        EXPECT_EQ(n, c.n);
        const double frequency = driveFrequencyHz(n);
        EXPECT_EQ(formatLabelNumber(frequency), QString::fromLatin1(c.frequency));
        EXPECT_EQ(formatLabelNumber(driveSpeedRpm(frequency)), QString::fromLatin1(c.speed));
        EXPECT_EQ(formatLabelNumber(loadCurrentA(n)), QString::fromLatin1(c.current));
    }
}

TEST(ReadOuts, SpeedUsesTheDecimalDivisorNotSixty) {
    // A factor of 60 would give exactly 39321 and 6000.
    EXPECT_DOUBLE_EQ(driveSpeedRpm(655.35), 39320.99992);
    EXPECT_DOUBLE_EQ(driveSpeedRpm(100.0), 5999.99999);
    EXPECT_DOUBLE_EQ(driveSpeedRpm(1.0), 60.0); // 59.99999988 rounds up at 5 places
}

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

    const char* refused[] = {"", "12.34", "abc", "1,2,3", "1e", "e5", ",", "1 2", "1e999"};
    for (const char* text : refused) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(raisedMessage([&] { strToFloat(t); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(t))
            << "text: " << text;
    }
}

TEST(CyclePeriod, TakesWholeNumbersInTheTimersRange) {
    const struct {
        const char* text;
        int period;
    } cases[] = {{"500", 500},    {" 300", 300}, {"$12C", 300},
                 {"0x3E8", 1000}, {"1", 1},      {"2147483647", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(cyclePeriodMs(QString::fromLatin1(c.text)), c.period) << c.text;
}

TEST(CyclePeriod, RefusesTextsAndPeriodsTheTimerCannotRun) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"12 ", "'12 ' is not a valid integer value"},
        {"$", "'$' is not a valid integer value"},
        {"2147483648", "The interval '2147483648' is out of range: 1 to 2147483647 ms"},
        {"-99999999999", "The interval '-99999999999' is out of range: 1 to 2147483647 ms"},
        {"$100000000", "The interval '$100000000' is out of range: 1 to 2147483647 ms"},
        {"0", "The interval '0' is out of range: 1 to 2147483647 ms"},
        {"-5", "The interval '-5' is out of range: 1 to 2147483647 ms"},
        {"$FFFFFFFF", "The interval '$FFFFFFFF' is out of range: 1 to 2147483647 ms"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(raisedMessage([&] { cyclePeriodMs(text); }), QString::fromLatin1(c.message))
            << "text: " << c.text;
    }
}

TEST(CutText, DelphiStyleCopy) {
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
