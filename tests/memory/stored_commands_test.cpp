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

} // namespace
