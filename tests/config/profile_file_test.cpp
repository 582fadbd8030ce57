// The cfg.ini reader and writer on small files: what it finds, what it changes, what it
// leaves alone, and what it does when the file cannot be written.

#include "base/app_error.h"
#include "base/cp1251.h"
#include "config/ini_text.h"
#include "config/profile_file.h"
#include "error_of.h"
#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Drives ProfileFile through readString, readSections and writeString on a small cfg.ini in a
// temporary folder. Tables put raw bytes in the file, make one call and compare the value read or
// the whole file, in Windows-1251 bytes where the text is Cyrillic, so that a changed line end or
// neighbouring line shows. The failure tests then block a write by folders, permissions, a size
// limit or the hook that runs before the replacement, and check that the old bytes are still
// there. Crash and full disk run in child processes; a hook set in the test process itself must be
// cleared again.
QByteArray cp(const char* utf8) {
    return toCp1251(QString::fromUtf8(utf8));
}

// Bytes of a literal that holds NULs.
template <std::size_t N> QByteArray raw(const char (&bytes)[N]) {
    // N counts the NUL that ends the literal, hence N - 1. Giving the length is what keeps the
    // inner NULs: a plain conversion would stop at the first one.
    return QByteArray(bytes, N - 1);
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Makes a failed comparison readable: a line end prints as %0D%0A and byte 0xFF as %FF. The
// percent sign is encoded as well, so two different contents never print alike.
std::string show(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toPercentEncoding(" []=;\"'_.|")).toStdString();
}

class ProfileFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Nothing creates this file before put or a write, so a test that calls neither starts without
    // one.
    QString path() const { return dir.filePath(QStringLiteral("cfg.ini")); }

    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    void put(const QByteArray& bytes) const { ASSERT_TRUE(writeFileBytes(path(), bytes)); }
    QByteArray contents() const { return fileBytes(path()); }
};

// ---- Reading ----

struct ReadCase {
    const char* what;
    QByteArray file;
    QString section;
    QString key;
    // A key that is missing and a key with nothing behind its = both read as empty here, so the
    // table does not tell them apart.
    QString expected;
};

TEST_F(ProfileFileTest, ReadsValuesAsTheWindowsReaderDoes) {
    // Far longer than a line buffer of fixed size would hold; the value must come back whole.
    const QByteArray longValue(100000, 'A');
    // Names match without regard to case or outer blanks, Cyrillic included. Only the first
    // section of a name is searched: with CMD_2 under [A] and CMD_1 under a later [a], asking for
    // CMD_1 finds nothing. Outer blanks of a value go, then one pair of matching quotes, which is
    // how a value can keep its blanks; a lone or unequal quote is part of the value.
    const ReadCase cases[] = {
        {"plain", "[A]\r\nCMD_1=01.33|\r\n", "A", "CMD_1", "01.33|"},
        {"section and key in other case", "[Alpha]\r\ncmd_1=x\r\n", "ALPHA", "Cmd_1", "x"},
        {"Cyrillic name in other case", cp("[Привет Ёж]\r\nCMD_1=да\r\n"), text("пРИВЕТ ёЖ"),
         "CMD_1", text("да")},
        {"LF-only lines", "[A]\nCMD_1=a\nCMD_2=b\n", "A", "CMD_2", "b"},
        {"UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[A]\r\nCMD_1=x\r\n", "A",
         "CMD_1", "x"},
        {"blanks around names and =", "  [ A ]  \r\n\t CMD_1 \t=  x y \t\r\n", "A", "CMD_1", "x y"},
        {"blanks around the asked names", "[A]\r\nCMD_1=x\r\n", " A ", " CMD_1", "x"},
        {"last line without a line end", "[A]\r\nCMD_1=tail", "A", "CMD_1", "tail"},
        {"a stray CR before the line end", "[A]\r\r\nCMD_1=x\r\r\n", "A", "CMD_1", "x"},
        {"comment line is no key", "[A]\r\n;CMD_1=no\r\n  ; CMD_1=no\r\nCMD_1=yes\r\n", "A",
         "CMD_1", "yes"},
        {"line without = is no key", "[A]\r\nCMD_1\r\nCMD_1=yes\r\n", "A", "CMD_1", "yes"},
        {"first of two sections of one name", "[A]\r\nCMD_2=first\r\n[a]\r\nCMD_1=second\r\n", "A",
         "CMD_1", ""},
        {"first of two keys of one name", "[A]\r\nCMD_1=first\r\ncmd_1=second\r\n", "A", "CMD_1",
         "first"},
        {"key of another section", "[A]\r\nCMD_1=a\r\n[B]\r\nCMD_2=b\r\n", "A", "CMD_2", ""},
        {"key before any section", "CMD_1=none\r\n[A]\r\n", "A", "CMD_1", ""},
        {"missing section", "[A]\r\nCMD_1=x\r\n", "B", "CMD_1", ""},
        {"empty value is found", "[A]\r\nCMD_1=\r\n", "A", "CMD_1", ""},
        {"value in double quotes", "[A]\r\nCMD_1=\"  01.33| \"\r\n", "A", "CMD_1", "  01.33| "},
        {"value in single quotes", "[A]\r\nCMD_1='x'\r\n", "A", "CMD_1", "x"},
        {"one quote is kept", "[A]\r\nCMD_1=\"01|\r\n", "A", "CMD_1", "\"01|"},
        {"quotes that do not match are kept", "[A]\r\nCMD_1=\"01|'\r\n", "A", "CMD_1", "\"01|'"},
        {"= and ] and ; inside a value", "[A]\r\nCMD_1=a=b]c;d\r\n", "A", "CMD_1", "a=b]c;d"},
        {"very long line", "[A]\r\nCMD_1=" + longValue + "\r\n", "A", "CMD_1",
         QString::fromLatin1(longValue)},
        {"bytes that are no text around", raw("\x00\xFF\x01[\x00\r\n[A]\r\nCMD_1=x\r\n"), "A",
         "CMD_1", "x"},
        {"header with a comment behind it", "[A] ; old one\r\nCMD_1=x\r\n", "A", "CMD_1", "x"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.file);
        const ProfileFile file(path());
        // The default is a single blank and still reads as empty when the key is missing, because
        // the blanks at the end of a default are dropped.
        EXPECT_EQ(file.readString(c.section, c.key, QStringLiteral(" ")).toStdString(),
                  c.expected.toStdString());
    }
}

TEST_F(ProfileFileTest, MissingFileReadsAsEmpty) {
    const ProfileFile file(path());
    EXPECT_TRUE(file.readSections().isEmpty());
    EXPECT_EQ(file.readString("A", "CMD_1", " "), QString());
    // The same trimming with text in front: "dflt" and two blanks come back as "dflt".
    EXPECT_EQ(file.readString("A", "CMD_1", "dflt  "), QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(path())); // reading creates nothing
}

// Reading takes a path it cannot open as a file for an empty file; writing to the same path raises
// an error.
TEST_F(ProfileFileTest, DirectoryInPlaceOfTheFileReadsAsEmpty) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("cfg.ini"));
    const ProfileFile file(path());
    EXPECT_TRUE(file.readSections().isEmpty());
    EXPECT_EQ(file.readString("A", "CMD_1", " "), QString());
}

struct SectionsCase {
    const char* what;
    QByteArray file;
    // Compared as a list, so the order counts as well as the names.
    QStringList expected;
};

TEST_F(ProfileFileTest, ListsSectionsInTheOrderOfTheFile) {
    // A header needs [ as the first character after any blanks, and a ] later in the line: " [D]"
    // counts, "X=[C]" and "[A" do not. Names equal but for case are one section, so A, b, a, B
    // gives A and b.
    const SectionsCase cases[] = {
        {"order of the file", "[B]\r\nCMD_1=1\r\n[A]\r\n[C]\r\n", {"B", "A", "C"}},
        {"no sections", "; nothing\r\nCMD_1=x\r\n", {}},
        {"empty file", "", {}},
        {"Cyrillic", cp("[Насос 1]\r\n[вентилятор]\r\n"), {text("Насос 1"), text("вентилятор")}},
        {"blanks and byte-order mark", "\xEF\xBB\xBF  [ A ] \n[\tB]", {"A", "B"}},
        {"twice under one name: listed once, as first spelt",
         "[A]\r\n[b]\r\n[a]\r\n[B]\r\n",
         {"A", "b"}},
        {"empty name is not listed, the rest is", "[A]\r\n[]\r\n[ ]\r\n[B]\r\n", {"A", "B"}},
        {"no closing bracket, comment, key: no section", "[A\r\n;[B]\r\nX=[C]\r\n [D]\r\n", {"D"}},
        {"first ] ends the name", "[A]B]\r\n", {"A"}},
    };
    for (const SectionsCase& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.file);
        EXPECT_EQ(ProfileFile(path()).readSections(), c.expected);
    }
}

// ---- Writing ----

struct WriteCase {
    const char* what;
    // A null array stands for no file at all, which is not the same as an empty file.
    QByteArray before;
    QString section;
    QString key;
    QString value;
    QByteArray after;
};

TEST_F(ProfileFileTest, WritesOneValueAndLeavesEveryOtherLineAsItWas) {
    // Each line the writer makes ends in CRLF, even in a file of LF lines, and a replaced line
    // loses its blanks: " cmd_1 = old " becomes "cmd_1=new". A last line without an end gets one
    // before anything is added, and a lone byte-order mark counts as such a line. Quotes are added
    // just where the reader would strip something: '01' is stored as "'01'", while a single
    // leading quote stays bare.
    const WriteCase cases[] = {
        {"new section at the end", "; old\r\n[A]\r\nCMD_1=a\r\n", "B", "CMD_1", "b",
         "; old\r\n[A]\r\nCMD_1=a\r\n[B]\r\nCMD_1=b\r\n"},
        {"new section after a last line without a line end", "[A]\nX=1", "B", "CMD_1", "b",
         "[A]\nX=1\r\n[B]\r\nCMD_1=b\r\n"},
        {"existing value replaced in place, key keeps its spelling",
         "; c\n[S]\nA=1\n cmd_1 = old \nB=2\n\n[T]\nCMD_1=t\n", "s", "CMD_1", "new",
         "; c\n[S]\nA=1\ncmd_1=new\r\nB=2\n\n[T]\nCMD_1=t\n"},
        {"new key after the last key of its section, before blanks and comments",
         "[S]\r\nA=1\r\n\r\n; about T\r\n[T]\r\nB=2\r\n", "S", "CMD_2", "v",
         "[S]\r\nA=1\r\nCMD_2=v\r\n\r\n; about T\r\n[T]\r\nB=2\r\n"},
        {"new key into an empty section", "[S]\r\n[T]\r\n", "S", "CMD_1", "v",
         "[S]\r\nCMD_1=v\r\n[T]\r\n"},
        {"new key after a header without a line end", "[S]", "S", "CMD_1", "v",
         "[S]\r\nCMD_1=v\r\n"},
        {"new key after a last key without a line end", "[S]\nA=1", "S", "CMD_1", "v",
         "[S]\nA=1\r\nCMD_1=v\r\n"},
        {"Cyrillic section found in other case, its header untouched",
         cp("[Конфиг]\r\nCMD_1=a\r\n"), text("кОНФИГ"), "CMD_1", "b",
         cp("[Конфиг]\r\nCMD_1=b\r\n")},
        {"first of two sections of one name", "[A]\r\nCMD_1=1\r\n[A]\r\nCMD_1=2\r\n", "A", "CMD_1",
         "x", "[A]\r\nCMD_1=x\r\n[A]\r\nCMD_1=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nCMD_1=1\n", "A", "CMD_1", "2",
         "\xEF\xBB\xBF[A]\nCMD_1=2\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "A", "CMD_1", "1",
         "\xEF\xBB\xBF\r\n[A]\r\nCMD_1=1\r\n"},
        {"blanks around a new name dropped", "", " A ", " CMD_1 ", "v", "[A]\r\nCMD_1=v\r\n"},
        {"empty name", "[A]\r\n", "", "CMD_1", "v", "[A]\r\n[]\r\nCMD_1=v\r\n"},
        {"empty value", "[A]\r\nCMD_1=x\r\n", "A", "CMD_1", "", "[A]\r\nCMD_1=\r\n"},
        {"blank at the start quoted", "", "A", "CMD_1", " 01.33|", "[A]\r\nCMD_1=\" 01.33|\"\r\n"},
        {"blank at the end quoted", "", "A", "CMD_1", "01.33| ", "[A]\r\nCMD_1=\"01.33| \"\r\n"},
        {"quotes at both ends quoted", "", "A", "CMD_1", "'01'", "[A]\r\nCMD_1=\"'01'\"\r\n"},
        {"one quote as it is", "", "A", "CMD_1", "\"01|", "[A]\r\nCMD_1=\"01|\r\n"},
        {"bytes between the lines of other sections kept", raw("[X]\r\n\x00\xFF junk\r\n[A]\r\n"),
         "A", "CMD_1", "v", raw("[X]\r\n\x00\xFF junk\r\n[A]\r\nCMD_1=v\r\n")},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the case before must go, or a case without a file of its own would start
        // from it.
        QFile::remove(path());
        // isNull and not isEmpty: an empty file is still put in place.
        if (!c.before.isNull())
            put(c.before);
        ProfileFile file(path());
        file.writeString(c.section, c.key, c.value);
        EXPECT_EQ(show(contents()), show(c.after));
        // Read through the object that wrote: it must see its own change, and quotes added for
        // storage must come off again.
        EXPECT_EQ(file.readString(c.section, c.key, " "), c.value);
    }
}

TEST_F(ProfileFileTest, NoFileWriteCreatesIt) {
    ProfileFile file(path());
    file.writeString(text("Конфиг"), "CMD_1", text("01.33.00|"));
    // The header is stored as Windows-1251 bytes, not as the UTF-8 of this source.
    EXPECT_EQ(show(contents()), show(cp("[Конфиг]\r\nCMD_1=01.33.00|\r\n")));
}

TEST_F(ProfileFileTest, EveryByteValueOfACommandSurvivesAWriteAndARead) {
    QByteArray printable; // 0x20 to 0xFF: a blank at the start, 0xFF at the end
    // The counter is an int because an unsigned char could never pass 0xFF, and the loop would not
    // end. It yields 224 bytes.
    for (int b = 0x20; b <= 0xFF; ++b)
        printable += char(b);
    QByteArray control; // the other bytes a board reply can hold, but line ends and NUL
    for (int b = 0x01; b < 0x20; ++b) {
        // CR and LF would end the line in the file, so no value can hold them; 29 of the 31
        // control bytes remain.
        if (b != '\r' && b != '\n')
            control += char(b);
    }
    // The short values are those where quoting can go wrong. A value of two double quotes, stored
    // bare, would be read back as an empty one.
    const QByteArray values[] = {printable, control, "\t01.33|\t", "\"\"",  "''",
                                 "\"",      " ",     "\" x \"",    "a\"b'c"};
    for (const QByteArray& bytes : values) {
        SCOPED_TRACE(show(bytes));
        // The bytes travel as a QString, so the conversion must be reversible for each of them,
        // even 0x98, to which Windows-1251 gives no character.
        const QString value = fromCp1251(bytes);
        // The file stays from one value to the next, so after the first round both writes replace
        // existing lines.
        ProfileFile file(path());
        file.writeString("A", "CMD_1", value);
        file.writeString("A", "CMD_2", "after"); // the value's line must not swallow the next
        EXPECT_EQ(toCp1251(file.readString("A", "CMD_1", " ")), bytes);
        EXPECT_EQ(file.readString("A", "CMD_2", " "), QStringLiteral("after"));
        // Brackets and = inside a value must not turn into a new section.
        EXPECT_EQ(file.readSections(), QStringList{"A"});
    }
}

// ---- Failures ----

TEST_F(ProfileFileTest, UnwritablePlacesRaiseTheWindowsMessage) {
    // The obstacles are a wrong kind of file or a missing folder, not permissions, so the cases
    // hold for root too.
    struct Place {
        const char* what;
        QString path;
    };
    // An empty file used as if it were a folder; its size is checked at the end to show that
    // nothing was written into it.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("cfg.ini"));
    const Place places[] = {
        {"the directory is a file", dir.filePath("plain/cfg.ini")},
        {"the directory does not exist", dir.filePath("gone/cfg.ini")},
        {"the file is a directory", dir.filePath("cfg.ini")},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        ProfileFile file(place.path);
        // The message must carry the path exactly as the caller gave it.
        EXPECT_EQ(raisedMessage([&] { file.writeString("A", "CMD_1", "x"); }),
                  "Unable to write to " + place.path);
    }
    // The refused write has not swapped the folder for a file.
    EXPECT_TRUE(QFileInfo(dir.filePath("cfg.ini")).isDir());
    EXPECT_EQ(QFileInfo(dir.filePath("plain")).size(), 0);
}

TEST_F(ProfileFileTest, ReadOnlyDirectoryKeepsTheOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QByteArray before = "[A]\r\nCMD_1=old\r\n";
    put(before);
    // The folder loses its write bit while cfg.ini itself stays writable. No new file can be made
    // beside it, and the write must fail then, not fall back to changing cfg.ini in place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ProfileFile file(path());
    EXPECT_THROW(file.writeString("A", "CMD_1", "new"), AppError);
    // The right to write is given back before the fixture ends, as the temporary folder cannot be
    // emptied without it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(contents(), before);
}

// Holds a comment and a neighbouring key besides the one being changed, so a partly written or
// rebuilt file would differ.
const QByteArray kOldContents = "; hand notes\r\n[A]\r\nCMD_1=01.33.00|\r\nCMD_2=old\r\n";

// The process dies after the new file is complete and before it replaces cfg.ini.
TEST_F(ProfileFileTest, CrashBeforeTheRenameLeavesTheOldFile) {
    put(kOldContents);
    // The block runs in a child process, so the hook set there never reaches this one and needs no
    // clearing. The file on disk is shared, and that is what the check afterwards reads.
    EXPECT_EXIT(
        {
            ProfileFile::setBeforeReplaceForTests([] { std::abort(); });
            ProfileFile file(path());
            file.writeString("A", "CMD_2", QString(5000, QLatin1Char('n')));
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(show(contents()), show(kOldContents));

    // The left-over new file does not disturb the next write.
    ProfileFile file(path());
    file.writeString("A", "CMD_2", "new");
    EXPECT_EQ(file.readString("A", "CMD_2", " "), QStringLiteral("new"));
    // The neighbouring key shows that the next write started from the old file and not from the
    // left-over one.
    EXPECT_EQ(file.readString("A", "CMD_1", " "), QStringLiteral("01.33.00|"));
}

// The error raised between the new file and the rename leaves nothing behind.
TEST_F(ProfileFileTest, ErrorBeforeTheRenameLeavesTheOldFileAndNoLeftovers) {
    put(kOldContents);
    // Throws in the test process itself, so unlike after a crash the writer gets the chance to
    // clean up.
    ProfileFile::setBeforeReplaceForTests([] { throw AppError("stop"); });
    ProfileFile file(path());
    EXPECT_THROW(file.writeString("A", "CMD_2", "new"), AppError);
    // The hook is static: left in place, it would make the writes of later tests throw.
    ProfileFile::setBeforeReplaceForTests({});
    EXPECT_EQ(show(contents()), show(kOldContents));
    // Hidden names are listed too, since a left-over new file might be one. The lock file is
    // expected to stay after a write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"cfg.ini", "cfg.ini.lock"}));
}

// A disk that fills up while the new file is written: the write fails with the Windows
// message and cfg.ini keeps every byte. The file size limit stops root as well; it is set
// in a child process so that nothing else of the test run is limited.
TEST_F(ProfileFileTest, FullDiskLeavesTheOldFile) {
    put(kOldContents);
    const QString file = path();
    // The exit code carries the result out of the child: 3 for the right message, 4 for another
    // one, 5 if the write raised nothing.
    const auto writeOnAFullDisk = [&file] {
        // Passing the size limit sends SIGXFSZ, which kills the process by default. Ignored, it
        // lets the write call fail with an error, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // The old file is 47 bytes and fits under 64; the new one, with 4000 characters in place
        // of "old", comes to 4044 and cannot be finished.
        limit.rlim_cur = limit.rlim_max = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        ProfileFile profile(file);
        try {
            profile.writeString("A", "CMD_2", QString(4000, QLatin1Char('n')));
        } catch (const AppError& error) {
            std::exit(error.message() == "Unable to write to " + file ? 3 : 4);
        }
        std::exit(5);
    };
    EXPECT_EXIT(writeOnAFullDisk(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(show(contents()), show(kOldContents));
}

TEST_F(ProfileFileTest, UnreadableFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    put(kOldContents);
    // The file may be written but not read. A write has to carry over every other line, so it must
    // stop here: going on as if the file were empty would lose them.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::WriteOwner));
    ProfileFile file(path());
    EXPECT_THROW(file.writeString("A", "CMD_2", "new"), AppError);
    // Without the read bit the comparison below could not see the contents.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(show(contents()), show(kOldContents));
}

} // namespace
