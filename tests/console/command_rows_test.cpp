// The plain rules of the command rows: the reply-code cut, the read-outs of the read rows
// from the reply code to the label texts, and the period of a row's cycle.

#include "base/number_conversions.h"
#include "console/command_rows.h"
#include "decimal_separator.h"
#include "error_of.h"

#include <gtest/gtest.h>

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

// The form vantrelctl holds a "TS" reply to: the cut's positions, hex digits there, the end.
TEST(RowReplyForm, TwoHexBytesAfterTheMarkerAndNothingMore) {
    const struct {
        const char* reply;
        ReplyForm form;
    } cases[] = {
        {"TS>r: 01 F4", ReplyForm::Whole},
        {"r: 0a ff", ReplyForm::Whole},
        {"anything r: 00 00", ReplyForm::Whole},
        {"TS>r: 01 F", ReplyForm::None},   // half a reply
        {"TS>r: 01 F4H", ReplyForm::None}, // more after it
        {"TS>r: 0G F4", ReplyForm::None},
        {"TS>r: 01 F4 r: 02 03", ReplyForm::None}, // the first marker counts
        {"TS>R: 01 F4", ReplyForm::None},
        {"Vantrel SIM v1.0|", ReplyForm::None},
        {"", ReplyForm::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowReplyForm(QByteArray(c.reply)), c.form) << "reply: " << c.reply;
}

TEST(ReplyCode, CyrillicCharactersCountOnePositionEach) {
    // Cyrillic characters of a Windows-1251 reply are one position each.
    EXPECT_EQ(replyCode(QStringLiteral("ЖЖr: АБ ВГ")), QStringLiteral("АБВГ"));
    EXPECT_EQ(replyCode(QStringLiteral("ЯЯЮЭЬЫЪ")), QStringLiteral("ЮЭЫЪ"));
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
