// Windows-1251, the text of the board, cfg.ini and the window: every byte value to its own
// character and back, as the system's code page has it.

#include "all_bytes.h"
#include "base/cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(Cp1251, DecodesEveryByteAsTheSystemCodePageDoes) {
    QStringDecoder icu("windows-1251");
    ASSERT_TRUE(icu.isValid());
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString expected = icu.decode(byte);
        EXPECT_EQ(fromCp1251(byte), expected) << "byte 0x" << std::hex << b;
    }
}

TEST(Cp1251, EncodesBackToTheSameBytes) {
    const QByteArray bytes = allBytes();
    EXPECT_EQ(toCp1251(fromCp1251(bytes)), bytes);

    QStringEncoder icu("windows-1251");
    ASSERT_TRUE(icu.isValid());
    const QString text = fromCp1251(bytes);
    EXPECT_EQ(toCp1251(text), QByteArray(icu.encode(text)));

    // A character the code page cannot carry keeps its place as one byte.
    EXPECT_EQ(toCp1251(QStringLiteral("A\u4E2DB")), QByteArray("A?B"));
    EXPECT_EQ(toCp1251(QStringLiteral("СОМ")), QByteArray("\xD1\xCE\xCC"));
}
