#include "memory/stored_commands.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct CutCase {
    const char* what;
    const char* reply;
    const char* text;
};

// Positions below count from 1, as the board's replies are described.
const CutCase kCutCases[] = {
    // 22 characters: ">" 3rd, "7C" 18th and 19th, length "07" 21st and 22nd: the 12
    // characters from the 6th to the 17th.
    {"worked example", "ab>cd0123456789AB7Cx07", "0123456789AB"},
    // Without ">" the text starts at the 3rd character.
    {"no text marker", "R101 02 03 7C 04", "01 "},
    // Without "7C" the length is the 3rd and 4th characters ("06" here).
    {"no terminator", ">:06abcdefghijkl", "6abcdefgh"},
    {"length 03 gives no text", ">: 01 02 7C 03", ""},
    {"length 04 gives three characters", ">: 01 02 7C 04", "01 "},
    {"length not hex", ">: 01 02 7C zz", ""},
    {"length in lower-case hex", ">: 01 02 03 04 05 06 07 7C 0a", "01 02 03 04 05 06 07 "},
    {"length beyond the reply is clipped", ">: 01 02 7C 0F", "01 02 7C 0F"},
    // A 7C byte inside the packet comes first and its length field ("06") is the one used.
    {"7C inside the command", ">: 01 7C 06 02 7C 04", "01 7C 06 "},
    {"lower-case 7c is no terminator", ">: 01 7c 09 02 7C 04", "01 "},
    {"text marker at the very end", "7C 05 >", ""},
    {"empty reply", "", ""},
};

TEST(StoredCommandText, CutsTheReplyByItsMarkers) {
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(storedCommandText(QString::fromLatin1(c.reply)).toStdString(), c.text);
    }
}

// The form vantrelctl holds a reply to "R1".."R9" to, at the cut's own markers.
TEST(StoredCommandReplyForm, TheTextAsLongAsItsLengthSays) {
    const struct {
        const char* what;
        const char* reply;
        ReplyForm form;
    } cases[] = {
        {"text first", "R1>  01.06.00.01.7C 07", ReplyForm::Whole},
        {"text first, six bytes", "R1>  01.03.00.00.00.01.7C 09", ReplyForm::Whole},
        {"anything before the marker", "xyz>  01.06.00.01.7C 07", ReplyForm::Whole},
        {"empty command", "R4>  7C 03", ReplyForm::Whole},
        {"lower-case length", "R1>  01.02.03.04.05.06.07.08.09.0A.7C 0d", ReplyForm::Whole},
        {"length first, one short", "7C 06>  01.33.0A", ReplyForm::Open},
        {"length first, whole", "7C 06>  01.33.0A.", ReplyForm::Whole},
        {"length first, two short", "7C 06>  01.33.0", ReplyForm::Open},
        {"length first, three short", "7C 06>  01.33.", ReplyForm::None},
        {"length first, too long", "7C 06>  01.33.0A.0", ReplyForm::None},
        {"half a reply", "R1>  01.03.00.", ReplyForm::None},
        {"length not yet whole", "R1>  01.06.00.01.7C 0", ReplyForm::None},
        {"text shorter than its length", "R1>  01.06.00.7C 07", ReplyForm::None},
        {"text longer than its length", "R1>  01.06.00.01.02.7C 07", ReplyForm::None},
        {"more after the length", "R1>  01.06.00.01.7C 07H", ReplyForm::None},
        {"length below 3", "R1>  7C 02", ReplyForm::None},
        {"length not hex", "R1>  01.06.00.01.7C zz", ReplyForm::None},
        {"no text marker", "R1 01.06.00.01.7C 07", ReplyForm::None},
        {"no terminator", "R1>  01.06.00.01.", ReplyForm::None},
        {"a version reply", "Vantrel SIM v1.0|", ReplyForm::None},
        {"a row reply", "TS>r: 00 00", ReplyForm::None},
        {"telemetry inside the text",
         "R1>  01.06.H\x14\x88\x05"
         "00.01.7C 07",
         ReplyForm::None},
        {"empty", "", ReplyForm::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(storedCommandReplyForm(QByteArray(c.reply)), c.form);
    }
}

// A reply of the form gives the command the board keeps, as the edit shows it.
TEST(StoredCommandReplyForm, ItsCutIsTheStoredCommand) {
    EXPECT_EQ(storedCommandEditText("R1>  01.06.00.01.7C 07"), QStringLiteral("01.06.00.01.|"));
    EXPECT_EQ(storedCommandEditText("7C 06>  01.33.0A"), QStringLiteral("01.33.0A|"));
    EXPECT_EQ(storedCommandEditText("R4>  7C 03"), QStringLiteral("|"));
}

} // namespace
