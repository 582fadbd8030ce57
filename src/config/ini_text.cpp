#include "config/ini_text.h"

#include "link/cp1251.h"

#include <QByteArrayView>
#include <vector>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// One line of the file: its text in [begin, end) without the line end, and where the next
// line starts. hasLineEnd is false for a last line that stops without one.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
    bool hasLineEnd;
};

std::vector<Line> splitLines(const QByteArray& contents) {
    std::vector<Line> lines;
    // A byte-order mark from an editor is no part of the first line's text; it stays in
    // the file as it is.
    qsizetype start = contents.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (start < contents.size()) {
        const qsizetype newline = contents.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back({start, contents.size(), contents.size(), false});
            break;
        }
        qsizetype end = newline;
        if (end > start && contents[end - 1] == '\r')
            --end;
        lines.push_back({start, end, newline + 1, true});
        start = newline + 1;
    }
    return lines;
}

// Blanks that Windows' reader drops around names, keys and values. CR is among them: a file
// with a stray CR before its line ends reads as if it were not there.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArrayView name; // section name or key, without the blanks around it
    QByteArrayView value;
};

ParsedLine parseLine(QByteArrayView text) {
    const QByteArrayView line = trimmed(text);
    if (line.isEmpty() || line.front() == ';')
        return {};
    if (line.front() == '[') {
        const qsizetype close = line.indexOf(']');
        if (close < 0)
            return {};
        return {LineKind::Section, trimmed(line.sliced(1, close - 1)), {}};
    }
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return {};
    return {LineKind::Entry, trimmed(line.first(equals)), line.sliced(equals + 1)};
}

ParsedLine parseLine(const QByteArray& contents, const Line& line) {
    return parseLine(QByteArrayView(contents).sliced(line.begin, line.end - line.begin));
}

// A name as the program passes it, in the form the file compares: blanks around it dropped.
QString lookupName(const QString& name) {
    return fromCp1251(trimmed(toCp1251(name)).toByteArray());
}

bool sameName(QByteArrayView inFile, const QString& wanted) {
    return fromCp1251(inFile.toByteArray()).compare(wanted, Qt::CaseInsensitive) == 0;
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

QString decodeValue(QByteArrayView raw) {
    QByteArrayView value = trimmed(raw);
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return fromCp1251(value.toByteArray());
}

// Control characters and blanks at an end would be dropped by the reader, and a quote at
// both ends would be taken for quoting: such a value goes inside a pair of quotes.
QByteArray encodeValue(const QString& value) {
    QByteArray bytes = toCp1251(value);
    if (bytes.isEmpty())
        return bytes;
    const auto isLoose = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const bool quotedLook =
        bytes.size() >= 2 && isQuote(bytes.front()) && bytes.back() == bytes.front();
    if (isLoose(bytes.front()) || isLoose(bytes.back()) || quotedLook)
        return '"' + bytes + '"';
    return bytes;
}

// Where the first section of a name lies: its header line and the line that ends it (the
// next header, or the end of the file).
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> findSection(const QByteArray& contents, const std::vector<Line>& lines,
                                       const QString& name) {
    const QString wanted = lookupName(name);
    std::optional<SectionSpan> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(contents, lines[i]);
        if (parsed.kind != LineKind::Section)
            continue;
        if (found) {
            found->end = i;
            return found;
        }
        if (sameName(parsed.name, wanted))
            found = SectionSpan{i, lines.size()};
    }
    return found;
}

} // namespace

namespace IniText {

QStringList sectionNames(const QByteArray& contents) {
    QStringList names;
    for (const Line& line : splitLines(contents)) {
        const ParsedLine parsed = parseLine(contents, line);
        if (parsed.kind != LineKind::Section || parsed.name.isEmpty())
            continue;
        const QString name = fromCp1251(parsed.name.toByteArray());
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

std::optional<QString> value(const QByteArray& contents, const QString& section,
                             const QString& key) {
    const std::vector<Line> lines = splitLines(contents);
    const std::optional<SectionSpan> span = findSection(contents, lines, section);
    if (!span)
        return std::nullopt;
    const QString wantedKey = lookupName(key);
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const ParsedLine parsed = parseLine(contents, lines[i]);
        if (parsed.kind == LineKind::Entry && sameName(parsed.name, wantedKey))
            return decodeValue(parsed.value);
    }
    return std::nullopt;
}

QByteArray withValue(const QByteArray& contents, const QString& section, const QString& key,
                     const QString& value) {
    const std::vector<Line> lines = splitLines(contents);
    const QByteArray encoded = encodeValue(value);
    const std::optional<SectionSpan> span = findSection(contents, lines, section);

    if (!span) {
        QByteArray result = contents;
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += kLineEnd;
        result += '[' + toCp1251(lookupName(section)) + ']' + kLineEnd;
        result += toCp1251(lookupName(key)) + '=' + encoded + kLineEnd;
        return result;
    }

    const QString wantedKey = lookupName(key);
    std::size_t lastEntry = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const ParsedLine parsed = parseLine(contents, lines[i]);
        if (parsed.kind != LineKind::Entry)
            continue;
        if (sameName(parsed.name, wantedKey)) {
            // The key keeps its spelling in the file; only its value changes.
            const Line& line = lines[i];
            QByteArray result = contents.first(line.begin);
            result += parsed.name.toByteArray() + '=' + encoded + kLineEnd;
            result += contents.sliced(line.next);
            return result;
        }
        lastEntry = i;
    }

    const Line& after = lines[lastEntry];
    QByteArray result = contents.first(after.next);
    if (!after.hasLineEnd)
        result += kLineEnd;
    result += toCp1251(lookupName(key)) + '=' + encoded + kLineEnd;
    result += contents.sliced(after.next);
    return result;
}

} // namespace IniText
