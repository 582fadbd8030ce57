#include "config/ini_text.h"

#include "base/cp1251.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Letter case in Windows-1251: every byte mapped to one byte of its case class, so that two
// names match when their mapped bytes do. The classes are those of Unicode's case folding of
// the decoded characters: Latin letters, the Russian alphabet in 0xC0-0xFF, and the
// Ukrainian, Belarusian, Serbian and Macedonian letters of the upper half in pairs.
constexpr std::array<unsigned char, 256> makeCaseFold() {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b)
        fold[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        fold[b] = static_cast<unsigned char>(b - 'a' + 'A');
    for (int b = 0xE0; b <= 0xFF; ++b)
        fold[b] = static_cast<unsigned char>(b - 0x20);
    // Small letter, its capital.
    constexpr std::array<std::array<int, 2>, 15> pairs{{{0x90, 0x80},   // ђ Ђ
                                                        {0x83, 0x81},   // ѓ Ѓ
                                                        {0x9A, 0x8A},   // љ Љ
                                                        {0x9C, 0x8C},   // њ Њ
                                                        {0x9D, 0x8D},   // ќ Ќ
                                                        {0x9E, 0x8E},   // ћ Ћ
                                                        {0x9F, 0x8F},   // џ Џ
                                                        {0xA2, 0xA1},   // ў Ў
                                                        {0xBC, 0xA3},   // ј Ј
                                                        {0xB4, 0xA5},   // ґ Ґ
                                                        {0xB8, 0xA8},   // ё Ё
                                                        {0xBA, 0xAA},   // є Є
                                                        {0xBF, 0xAF},   // ї Ї
                                                        {0xB3, 0xB2},   // і І
                                                        {0xBE, 0xBD}}}; // ѕ Ѕ
    for (const auto& [small, capital] : pairs)
        fold[small] = static_cast<unsigned char>(capital);
    return fold;
}

constexpr std::array<unsigned char, 256> kCaseFold = makeCaseFold();

unsigned char folded(char c) {
    return kCaseFold[static_cast<unsigned char>(c)];
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return false;
    }
    return true;
}

std::uint64_t foldedHash(QByteArrayView name) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (char c : name)
        h = (h ^ folded(c)) * 1099511628211ull;
    return h ^ (h >> 29);
}

// The bytes of a name as they are, without a copy, for the code page conversion.
QByteArray borrowed(QByteArrayView bytes) {
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// One line of the file: its text in [begin, end) without the line end, and where the next
// line starts. hasLineEnd is false for a last line that stops without one.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool hasLineEnd = false;
};

// The lines of the contents from a given start, one after the other, nothing kept.
class LineReader {
public:
    explicit LineReader(QByteArrayView contents, qsizetype start)
        : m_contents(contents), m_pos(start) {}

    // The lines of the whole contents. A byte-order mark from an editor is no part of the
    // first line's text; it stays in the file as it is.
    static LineReader wholeFile(QByteArrayView contents) {
        return LineReader(contents, contents.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0);
    }

    bool next(Line& line) {
        const qsizetype size = m_contents.size();
        if (m_pos >= size)
            return false;
        const char* data = m_contents.data();
        const void* newline = std::memchr(data + m_pos, '\n', std::size_t(size - m_pos));
        if (!newline) {
            line = {m_pos, size, size, false};
        } else {
            const qsizetype at = static_cast<const char*>(newline) - data;
            qsizetype end = at;
            if (end > m_pos && data[end - 1] == '\r')
                --end;
            line = {m_pos, end, at + 1, true};
        }
        m_pos = line.next;
        return true;
    }

private:
    QByteArrayView m_contents;
    qsizetype m_pos;
};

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

// The name of a section header line: "[", the name, "]", whatever follows. Nothing for a line
// of another kind. Section lines are all that listing and finding a section look at, so this
// is all they ask of every line.
std::optional<QByteArrayView> headerName(QByteArrayView text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && isBlank(*at))
        ++at;
    if (at == end || *at != '[')
        return std::nullopt;
    ++at;
    const void* close = std::memchr(at, ']', std::size_t(end - at));
    if (!close)
        return std::nullopt;
    return trimmed(QByteArrayView(at, static_cast<const char*>(close)));
}

std::optional<QByteArrayView> headerName(QByteArrayView contents, const Line& line) {
    return headerName(contents.sliced(line.begin, line.end - line.begin));
}

ParsedLine parseLine(QByteArrayView text) {
    if (const std::optional<QByteArrayView> name = headerName(text))
        return {LineKind::Section, *name, {}};
    const QByteArrayView line = trimmed(text);
    if (line.isEmpty() || line.front() == ';' || line.front() == '[')
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return {};
    return {LineKind::Entry, trimmed(line.first(equals)), line.sliced(equals + 1)};
}

ParsedLine parseLine(QByteArrayView contents, const Line& line) {
    return parseLine(contents.sliced(line.begin, line.end - line.begin));
}

// A name as the program passes it, in the form the file compares: blanks around it dropped.
QByteArray lookupName(const QString& name) {
    return trimmed(toCp1251(name)).toByteArray();
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

QString decodeValue(QByteArrayView raw) {
    QByteArrayView value = trimmed(raw);
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return fromCp1251(borrowed(value));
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

// Where the first section of a name lies: its header line, and where its lines end (the
// start of the next header, or the end of the file).
struct SectionSpan {
    Line header;
    qsizetype end;
};

std::optional<SectionSpan> findSection(QByteArrayView contents, const QByteArray& wanted) {
    std::optional<SectionSpan> found;
    LineReader lines = LineReader::wholeFile(contents);
    Line line;
    while (lines.next(line)) {
        const std::optional<QByteArrayView> name = headerName(contents, line);
        if (!name)
            continue;
        if (found) {
            found->end = line.begin;
            return found;
        }
        if (sameName(*name, wanted))
            found = SectionSpan{line, contents.size()};
    }
    return found;
}

} // namespace

namespace IniText {

QStringList sectionNames(const QByteArray& contents) {
    std::vector<QByteArrayView> headers;
    LineReader lines = LineReader::wholeFile(contents);
    Line line;
    while (lines.next(line)) {
        if (const std::optional<QByteArrayView> name = headerName(contents, line);
            name && !name->isEmpty())
            headers.push_back(*name);
    }

    // A name that stands earlier in the file, in any letter case, is not listed again. Sorted
    // by their hashes, the names that may be equal stand side by side, and only these few are
    // compared. A std::unordered_set looked up name after name took 1.7 times as long on a
    // file of 775,000 sections, most of it allocating its nodes and waiting on memory.
    std::vector<std::pair<std::uint64_t, std::size_t>> byHash(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i)
        byHash[i] = {foldedHash(headers[i]), i};
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> repeated(headers.size());
    for (std::size_t first = 0; first < byHash.size();) {
        std::size_t end = first + 1;
        while (end < byHash.size() && byHash[end].first == byHash[first].first)
            ++end;
        // Within a run the names stand in the order of the file.
        for (std::size_t later = first + 1; later < end; ++later) {
            for (std::size_t earlier = first; earlier < later; ++earlier) {
                if (sameName(headers[byHash[later].second], headers[byHash[earlier].second])) {
                    repeated[byHash[later].second] = true;
                    break;
                }
            }
        }
        first = end;
    }

    QStringList names;
    names.reserve(qsizetype(headers.size()));
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (!repeated[i])
            names << fromCp1251(borrowed(headers[i]));
    }
    return names;
}

std::optional<QString> value(const QByteArray& contents, const QString& section,
                             const QString& key) {
    return values(contents, section, {key}).front();
}

QList<std::optional<QString>> values(const QByteArray& contents, const QString& section,
                                     const QStringList& keys) {
    QList<std::optional<QString>> found(keys.size());
    const std::optional<SectionSpan> span = findSection(contents, lookupName(section));
    if (!span)
        return found;
    const QByteArrayView body = QByteArrayView(contents).first(span->end);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QByteArray wantedKey = lookupName(keys[k]);
        LineReader lines(body, span->header.next);
        Line line;
        while (lines.next(line)) {
            const ParsedLine parsed = parseLine(body, line);
            if (parsed.kind == LineKind::Entry && sameName(parsed.name, wantedKey)) {
                found[k] = decodeValue(parsed.value);
                break;
            }
        }
    }
    return found;
}

bool hasSection(const QByteArray& contents, const QString& section) {
    return findSection(contents, lookupName(section)).has_value();
}

Change valueChange(const QByteArray& contents, const QString& section, const QString& key,
                   const QString& value) {
    const QByteArray encoded = encodeValue(value);
    const QByteArray sectionName = lookupName(section);
    const QByteArray keyName = lookupName(key);
    const std::optional<SectionSpan> span = findSection(contents, sectionName);

    if (!span) {
        Change change{contents.size(), contents.size(), {}};
        if (!contents.isEmpty() && !contents.endsWith('\n'))
            change.text += kLineEnd;
        change.text += '[' + sectionName + ']' + kLineEnd;
        change.text += keyName + '=' + encoded + kLineEnd;
        return change;
    }

    const QByteArrayView body = QByteArrayView(contents).first(span->end);
    Line lastEntry = span->header;
    LineReader lines(body, span->header.next);
    Line line;
    while (lines.next(line)) {
        const ParsedLine parsed = parseLine(body, line);
        if (parsed.kind != LineKind::Entry)
            continue;
        if (sameName(parsed.name, keyName)) {
            // The key keeps its spelling in the file; only its value changes.
            return {line.begin, line.next, parsed.name.toByteArray() + '=' + encoded + kLineEnd};
        }
        lastEntry = line;
    }

    Change change{lastEntry.next, lastEntry.next, {}};
    if (!lastEntry.hasLineEnd)
        change.text += kLineEnd;
    change.text += keyName + '=' + encoded + kLineEnd;
    return change;
}

Change sectionChange(const QByteArray& contents, const QString& section,
                     const QList<KeyValue>& values) {
    // Every single write changes the first section of the name from its header to the next
    // header, or adds the section at the end of the file when there is none; the later
    // writes then find that added section. So the nine writes on the section's own lines
    // give what they give on the whole file, and nothing before or after them changes.
    Change change{contents.size(), contents.size(), {}};
    QByteArray lines;
    if (const std::optional<SectionSpan> span = findSection(contents, lookupName(section))) {
        change.begin = span->header.begin;
        change.end = span->end;
        lines = contents.sliced(change.begin, change.end - change.begin);
    } else if (!contents.isEmpty() && !contents.endsWith('\n')) {
        change.text = kLineEnd;
    }
    for (const KeyValue& entry : values)
        lines = withValue(lines, section, entry.key, entry.value);
    change.text += lines;
    return change;
}

QByteArray withValue(const QByteArray& contents, const QString& section, const QString& key,
                     const QString& value) {
    const Change change = valueChange(contents, section, key, value);
    QByteArray result;
    result.reserve(contents.size() - (change.end - change.begin) + change.text.size());
    result.append(QByteArrayView(contents).first(change.begin));
    result.append(change.text);
    result.append(QByteArrayView(contents).sliced(change.end));
    return result;
}

} // namespace IniText
