// Letter case in names: the reader compares the bytes of cfg.ini through a table of its own,
// and must find exactly what a comparison of the decoded names without regard to case finds,
// for every pair of the 256 byte values.

#include "base/cp1251.h"
#include "config/ini_text.h"

#include <gtest/gtest.h>

namespace {

bool sameLetter(char a, char b) {
    return fromCp1251(QByteArray(1, a))
               .compare(fromCp1251(QByteArray(1, b)), Qt::CaseInsensitive) == 0;
}

QString hex(int byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Each byte sits between two letters, so that blanks and control bytes stay inside the name.
// A section name can hold every byte but "]" and a line end; "]" is tried in a key, which
// holds every byte but "=" and a line end. A line end stands in no name at all.
TEST(IniTextLetterCase, EveryPairOfBytesMatchesAsTheDecodedCharactersDo) {
    QStringList wrong;
    int pairsOfCase = 0;
    for (int a = 0; a < 256; ++a) {
        if (a == '\n')
            continue;
        const QByteArray inFile = "x" + QByteArray(1, char(a)) + "x";
        const bool asKey = a == ']';
        const QByteArray file =
            asKey ? "[S]\r\n" + inFile + "=1\r\n" : "[" + inFile + "]\r\nK=1\r\n";
        for (int b = 0; b < 256; ++b) {
            const QString asked = fromCp1251("x" + QByteArray(1, char(b)) + "x");
            const bool expected = sameLetter(char(a), char(b));
            pairsOfCase += expected && a != b;
            const bool found = asKey ? IniText::value(file, "S", asked).has_value()
                                     : IniText::value(file, asked, "K").has_value();
            if (found != expected)
                wrong << hex(a) + (expected ? "=" : "!=") + hex(b) + " (find)";
            if (asKey)
                continue;
            // Of two sections of one name only the first is listed.
            const QByteArray two = file + "[x" + QByteArray(1, char(b)) + "x]\r\n";
            const qsizetype listed = IniText::sectionNames(two).size();
            if (b != '\n' && b != ']' && listed != (expected ? 1 : 2))
                wrong << hex(a) + (expected ? "=" : "!=") + hex(b) + " (list)";
        }
    }
    // 26 Latin and 32 Russian letters and 15 more of the upper half, each pair both ways.
    EXPECT_EQ(pairsOfCase, 2 * (26 + 32 + 15));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size()
                                 << " pairs, first: " << wrong.mid(0, 20).join(", ").toStdString();
}

} // namespace
