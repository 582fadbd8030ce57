#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The contents of a Windows initialization file (cfg.ini), held as the bytes on disk:
// "[name]" section lines, each followed by "key=value" lines, Windows-1251 text. These
// functions read and change the contents in memory; ProfileFile puts them on disk.
//
// Reading takes what a hand-edited file holds: a UTF-8 byte-order mark, LF or CR LF line
// ends, a last line without a line end, blanks around names, keys and "=", ";" comment
// lines and bytes that are no text. Names and keys are found without regard to letter
// case, Cyrillic included, as the Windows profile functions find them; where a section or a
// key stands twice, the first one counts.
//
// Each function passes the contents line by line, once or twice, so that its time grows with
// the size of the file and no more.
namespace IniText {

// Every section name, in the order of the file, each once. A section with an empty name
// is not listed: Windows hands the names over as a run of texts that an empty one ends, so
// there it would cut the list short, and an empty entry of the list selects nothing anyway.
QStringList sectionNames(const QByteArray& contents);

// The value of a key, as Windows' reader gives it: the blanks around it removed, then one
// pair of matching quotes ("..." or '...') around the whole of it. No value when the
// section or the key is missing.
std::optional<QString> value(const QByteArray& contents, const QString& section,
                             const QString& key);

// The values of several keys of one section, in the order of the keys, each as value()
// gives it; the section is found once.
QList<std::optional<QString>> values(const QByteArray& contents, const QString& section,
                                     const QStringList& keys);

// Whether the contents hold a section of that name, found as value() and valueChange()
// find it: blanks around it dropped, letter case ignored. The empty name is a name here.
bool hasSection(const QByteArray& contents, const QString& section);

// One change of the contents: the bytes in [begin, end) give way to text.
struct Change {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray text;
};

// The change that sets one value, as withValue makes it; for a caller that writes the
// unchanged bytes around it straight from the contents.
Change valueChange(const QByteArray& contents, const QString& section, const QString& key,
                   const QString& value);

struct KeyValue {
    QString key;
    QString value;
};

// The change that sets several values of one section: the contents after it are byte for
// byte what withValue gives applied key by key in the order given, but the file is passed
// once and the change is one piece, so that it can go to disk in one replace. Only the
// section's own lines (or, for a new section, the end of the file) are in the change.
Change sectionChange(const QByteArray& contents, const QString& section,
                     const QList<KeyValue>& values);

// The contents with one value set. An existing key gets its new value in its own line;
// a new key goes after the last key of its section; a new section goes at the end. Every
// other line stays byte for byte as it was. New and changed lines end in CR LF.
//
// A value that the reader would change (blanks at either end, or a quote at both ends) is
// written inside double quotes, which Windows' reader removes again, so every text that
// holds no line break and no NUL reads back exactly as it was written.
QByteArray withValue(const QByteArray& contents, const QString& section, const QString& key,
                     const QString& value);

} // namespace IniText
