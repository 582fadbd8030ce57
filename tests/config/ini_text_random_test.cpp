// The reader and writer on files of random bytes and random lines: they finish, one write
// changes the one value it sets and nothing else the reader can see, every result is the
// one the plain rules of the format give, and a whole configuration written at once is what
// writing its keys one by one gives.

#include "base/cp1251.h"
#include "config/ini_text.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

class RandomFiles {
public:
    explicit RandomFiles(unsigned seed) : m_rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return below(100) < percent; }

    // Pieces a hand-edited or damaged cfg.ini is made of, and any byte.
    QByteArray piece() {
        static const char* const pieces[] = {
            "[",     "]", "=", ";",  " ",  "\t",   "\"",     "'",        "CMD_1",
            "cmd_2", "A", "b", "\r", "\n", "\r\n", "01.33|", "\xC0\xFF", "\xEF\xBB\xBF"};
        if (chance(15))
            return QByteArray(1, char(below(256)));
        return pieces[below(std::size(pieces))];
    }

    QByteArray blanks() { return QByteArray(below(3), chance(50) ? ' ' : '\t'); }

    QByteArray lineEnd() {
        static const char* const ends[] = {"\r\n", "\n", "\r\r\n", ""};
        return ends[below(std::size(ends))];
    }

    // Mostly lines of the format, with blanks, comments and junk between them.
    QByteArray file() {
        QByteArray out;
        if (chance(10))
            out += "\xEF\xBB\xBF";
        if (chance(10)) {
            for (int i = below(200); i > 0; --i)
                out += piece();
            return out;
        }
        for (int lines = below(12); lines > 0; --lines) {
            switch (below(5)) {
            case 0:
                out += blanks() + '[' + blanks() + toCp1251(sectionName()) + blanks() + ']';
                break;
            case 1:
            case 2:
                out +=
                    blanks() + toCp1251(keyName()) + blanks() + '=' + blanks() + toCp1251(value());
                break;
            case 3:
                out += ';' + piece() + piece();
                break;
            default:
                for (int i = below(6); i > 0; --i)
                    out += piece();
            }
            out += lines > 1 ? QByteArray("\r\n") : lineEnd();
        }
        return out;
    }

    QString sectionName() {
        static const QString letters = QString::fromUtf8("AaBbЖжЁё1 [=;\"'_");
        QString name;
        for (int i = 1 + below(4); i > 0; --i)
            name += letters[below(letters.size())];
        return name;
    }

    QString keyName() {
        static const char* const keys[] = {"CMD_1", "cmd_1", "CMD_2", "Cmd_9", "X"};
        return QLatin1String(keys[below(std::size(keys))]);
    }

    // Any text a command edit can hold and cfg.ini can store: every byte but NUL, CR, LF.
    QString value() {
        QByteArray bytes;
        for (int i = below(8); i > 0; --i) {
            char c = char(1 + below(255));
            if (c == '\r' || c == '\n')
                c = chance(50) ? ' ' : '"';
            bytes += c;
        }
        return fromCp1251(bytes);
    }

private:
    std::mt19937 m_rng;
};

// Names are found with the blanks around them dropped.
QString trimmedName(QString name) {
    const auto blank = [](QChar c) { return QStringLiteral(" \t\v\f\r").contains(c); };
    while (!name.isEmpty() && blank(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && blank(name.back()))
        name.chop(1);
    return name;
}

bool inCodePage(const QString& text) {
    return fromCp1251(toCp1251(text)) == text;
}

TEST(IniTextRandom, OneWriteChangesOneValueAndNothingElse) {
    RandomFiles random(20240617);
    const QStringList keys = {"CMD_1", "CMD_2", "CMD_9", "X"};
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 20000; ++round) {
        const QByteArray contents = random.file();
        const QStringList before = IniText::sectionNames(contents);

        QString section = !before.isEmpty() && random.chance(60)
                              ? before[random.below(before.size())]
                              : random.sectionName();
        if (random.chance(30) && inCodePage(section.toUpper()))
            section = section.toUpper();
        if (trimmedName(section).isEmpty() || section.contains(QLatin1Char(']')))
            section = QStringLiteral("Z");
        const QString key = random.chance(20) ? keys[random.below(keys.size())].toLower()
                                              : keys[random.below(keys.size())];
        const QString value = random.value();

        const QByteArray after = IniText::withValue(contents, section, key, value);
        SCOPED_TRACE(QString::fromLatin1(contents.toPercentEncoding()).toStdString() + " | " +
                     section.toStdString() + " | " + key.toStdString());

        ASSERT_EQ(IniText::value(after, section, key), std::optional<QString>(value));

        QStringList expectedNames = before;
        if (!before.contains(trimmedName(section), Qt::CaseInsensitive))
            expectedNames << trimmedName(section);
        ASSERT_EQ(IniText::sectionNames(after), expectedNames);

        for (const QString& name : expectedNames) {
            for (const QString& other : keys) {
                const bool written = name.compare(trimmedName(section), Qt::CaseInsensitive) == 0 &&
                                     other.compare(key, Qt::CaseInsensitive) == 0;
                if (!written) {
                    ASSERT_EQ(IniText::value(after, name, other),
                              IniText::value(contents, name, other))
                        << name.toStdString() << " " << other.toStdString();
                }
            }
        }
    }
    // A second or so on a quiet machine; far more would mean a loop that does not end.
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST(IniTextRandom, ArbitraryBytesNeitherCrashNorHang) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(round == 0 ? 1 << 20 : round * 7, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(byte(rng));
        const QStringList names = IniText::sectionNames(bytes);
        for (const QString& name : names)
            IniText::value(bytes, name, "CMD_1");
        const QByteArray after = IniText::withValue(bytes, "Z", "CMD_1", "01.33|");
        EXPECT_EQ(IniText::value(after, "Z", "CMD_1"), std::optional<QString>("01.33|"));
        EXPECT_TRUE(IniText::sectionNames(after).contains("Z", Qt::CaseInsensitive));
    }
}

// The rules of the format written the plain way: every line split off and kept, names decoded
// and compared as texts without regard to case, the list of names searched for each new one.
// Slow on a large file, and the reader must give exactly its results.
namespace plain {

struct Line {
    QByteArray text; // without the line end
    qsizetype begin;
    qsizetype next;
    bool hasLineEnd;
};

std::vector<Line> lines(const QByteArray& contents) {
    std::vector<Line> out;
    qsizetype start = contents.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < contents.size()) {
        const qsizetype newline = contents.indexOf('\n', start);
        if (newline < 0) {
            out.push_back({contents.mid(start), start, contents.size(), false});
            break;
        }
        QByteArray text = contents.mid(start, newline - start);
        if (text.endsWith('\r'))
            text.chop(1);
        out.push_back({text, start, newline + 1, true});
        start = newline + 1;
    }
    return out;
}

QByteArray trimmed(QByteArray text) {
    const auto blank = [](char c) { return QByteArray(" \t\v\f\r").contains(c); };
    while (!text.isEmpty() && blank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

std::optional<QByteArray> header(const QByteArray& text) {
    const QByteArray line = trimmed(text);
    const qsizetype close = line.indexOf(']');
    if (!line.startsWith('[') || close < 0)
        return std::nullopt;
    return trimmed(line.mid(1, close - 1));
}

// Key and raw value of a key line.
std::optional<std::pair<QByteArray, QByteArray>> entry(const QByteArray& text) {
    const QByteArray line = trimmed(text);
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('[') || !line.contains('='))
        return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    return std::pair{trimmed(line.left(equals)), line.mid(equals + 1)};
}

bool same(const QByteArray& inFile, const QString& asked) {
    return fromCp1251(inFile).compare(fromCp1251(trimmed(toCp1251(asked))), Qt::CaseInsensitive) ==
           0;
}

QStringList sectionNames(const QByteArray& contents) {
    QStringList names;
    for (const Line& line : lines(contents)) {
        const std::optional<QByteArray> name = header(line.text);
        if (name && !name->isEmpty() && !names.contains(fromCp1251(*name), Qt::CaseInsensitive))
            names << fromCp1251(*name);
    }
    return names;
}

// The lines of the first section of a name, its header first; none when it is missing.
std::vector<Line> section(const QByteArray& contents, const QString& name) {
    std::vector<Line> found;
    for (const Line& line : lines(contents)) {
        const std::optional<QByteArray> title = header(line.text);
        if (title && !found.empty())
            break;
        if (!found.empty() || (title && same(*title, name)))
            found.push_back(line);
    }
    return found;
}

std::optional<QString> value(const QByteArray& contents, const QString& name, const QString& key) {
    const std::vector<Line> lines = section(contents, name);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto found = entry(lines[i].text);
        if (!found || !same(found->first, key))
            continue;
        QByteArray raw = trimmed(found->second);
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
            raw.back() == raw.front())
            raw = raw.mid(1, raw.size() - 2);
        return fromCp1251(raw);
    }
    return std::nullopt;
}

QByteArray withValue(const QByteArray& contents, const QString& name, const QString& key,
                     const QString& value) {
    QByteArray encoded = toCp1251(value);
    const bool loose =
        !encoded.isEmpty() && (uchar(encoded.front()) <= 0x20 || uchar(encoded.back()) <= 0x20);
    const bool quotedLook = encoded.size() >= 2 &&
                            (encoded.front() == '"' || encoded.front() == '\'') &&
                            encoded.back() == encoded.front();
    if (loose || quotedLook)
        encoded = '"' + encoded + '"';
    const QByteArray newKey = trimmed(toCp1251(key));
    const std::vector<Line> lines = section(contents, name);
    if (lines.empty()) {
        QByteArray out = contents;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += "\r\n";
        return out + '[' + trimmed(toCp1251(name)) + "]\r\n" + newKey + '=' + encoded + "\r\n";
    }
    Line last = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto found = entry(lines[i].text);
        if (!found)
            continue;
        if (same(found->first, key)) {
            return contents.left(lines[i].begin) + found->first + '=' + encoded + "\r\n" +
                   contents.mid(lines[i].next);
        }
        last = lines[i];
    }
    return contents.left(last.next) + (last.hasLineEnd ? "" : "\r\n") + newKey + '=' + encoded +
           "\r\n" + contents.mid(last.next);
}

} // namespace plain

// Every result of the reader and the writer as the plain rules give it: the names listed,
// every value found, the bytes of the file after a write.
TEST(IniTextRandom, ResultsAreThoseOfThePlainRules) {
    RandomFiles random(8);
    const QStringList keys = {"CMD_1", "cmd_1", "CMD_2", "Cmd_9", "X", " CMD_1 "};
    for (int round = 0; round < 5000; ++round) {
        const QByteArray contents = random.file();
        SCOPED_TRACE(QString::fromLatin1(contents.toPercentEncoding()).toStdString());

        const QStringList names = plain::sectionNames(contents);
        ASSERT_EQ(IniText::sectionNames(contents), names);

        QStringList asked = names;
        for (const QString& name : names) {
            if (inCodePage(name.toUpper()))
                asked << name.toUpper() << name.toLower() << ' ' + name + '\t';
        }
        asked << random.sectionName() << QString();
        for (const QString& name : asked) {
            for (const QString& key : keys) {
                ASSERT_EQ(IniText::value(contents, name, key), plain::value(contents, name, key))
                    << name.toStdString() << " / " << key.toStdString();
            }
        }

        const QString name = asked[random.below(asked.size())];
        const QString key = keys[random.below(keys.size())];
        const QString value = random.value();
        ASSERT_EQ(IniText::withValue(contents, name, key, value),
                  plain::withValue(contents, name, key, value))
            << name.toStdString() << " / " << key.toStdString();
    }
}

// A configuration's keys in one change give the bytes that the writes key by key give, for
// sections that exist, are missing or stand twice, names that match nothing (a "]" in them),
// and values that hold what would break the lines (callers refuse those; the change still
// has to be the one the single writes make).
TEST(IniTextRandom, ManyValuesAtOnceAreTheSingleWritesInTurn) {
    RandomFiles random(21);
    const QStringList keys = {"CMD_1", "CMD_2", "CMD_3", "cmd_2", "Cmd_9", "X", " CMD_1 "};
    for (int round = 0; round < 20000; ++round) {
        const QByteArray contents = random.file();
        const QStringList names = IniText::sectionNames(contents);
        const QString section = !names.isEmpty() && random.chance(60)
                                    ? names[random.below(names.size())]
                                    : random.sectionName();
        QList<IniText::KeyValue> values;
        for (int n = 1 + random.below(9); n > 0; --n) {
            QString value = random.value();
            if (random.chance(3))
                value += random.chance(50) ? QStringLiteral("\r\n[") + section + ']'
                                           : QStringLiteral("\n");
            values.append({keys[random.below(keys.size())], value});
        }
        QByteArray oneByOne = contents;
        for (const IniText::KeyValue& entry : values)
            oneByOne = IniText::withValue(oneByOne, section, entry.key, entry.value);

        const IniText::Change change = IniText::sectionChange(contents, section, values);
        const QByteArray atOnce =
            contents.first(change.begin) + change.text + contents.sliced(change.end);
        ASSERT_EQ(atOnce, oneByOne)
            << QString::fromLatin1(contents.toPercentEncoding()).toStdString() << " | "
            << section.toStdString() << " | " << values.size();
    }
}

} // namespace
