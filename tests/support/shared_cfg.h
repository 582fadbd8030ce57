#pragma once

// What the tests of a cfg.ini shared by several writers look at, read apart from the
// program's own reader: the sections and keys as the lines show them, the replacement files
// a writer left beside the file, and the writers' lock held as another writer holds it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// One section of the file, in the order of the file; a name that stands twice is listed twice.
struct SectionLines {
    QString name;
    QStringList keys;
    QStringList values;
};

inline QList<SectionLines> sectionLines(const QByteArray& bytes) {
    QList<SectionLines> sections;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[') && line.endsWith(']')) {
            sections.append({QString::fromLatin1(line.mid(1, line.size() - 2)), {}, {}});
        } else if (const qsizetype equals = line.indexOf('='); equals > 0 && !sections.isEmpty()) {
            sections.back().keys << QString::fromLatin1(line.first(equals));
            sections.back().values << QString::fromLatin1(line.sliced(equals + 1));
        }
    }
    return sections;
}

// The keys of a whole configuration, in the order every save writes them.
inline QStringList nineKeys() {
    QStringList keys;
    for (int slot = 1; slot <= 9; ++slot)
        keys << QStringLiteral("CMD_%1").arg(slot);
    return keys;
}

// Nine row texts in the order of their keys CMD_1 .. CMD_9: CMD_5 is row 6, CMD_6 row 5.
inline QStringList inKeyOrder(QStringList rows) {
    rows.swapItemsAt(4, 5);
    return rows;
}

// What is wrong with the configurations of a file: each name that stands twice, and each
// section without exactly the nine keys, one line each. Empty when every configuration is
// whole.
inline QStringList cutConfigurations(const QByteArray& bytes) {
    QStringList faults;
    QStringList seen;
    for (const SectionLines& section : sectionLines(bytes)) {
        if (seen.contains(section.name))
            faults << section.name + QStringLiteral(": twice");
        seen << section.name;
        if (section.keys != nineKeys())
            faults << section.name + QStringLiteral(": ") + section.keys.join(QLatin1Char(','));
    }
    return faults;
}

// The names of the configurations of a file, in its order.
inline QStringList configurationNames(const QByteArray& bytes) {
    QStringList names;
    for (const SectionLines& section : sectionLines(bytes))
        names << section.name;
    return names;
}

// The unfinished new files of writers beside a cfg.ini ("cfg.ini.vantrel-tmp-XXXXXX").
inline QStringList replacementFiles(const QString& cfgPath) {
    const QFileInfo file(cfgPath);
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName()) + QStringLiteral("\\.vantrel-tmp-.{6}")));
    return file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System).filter(own);
}

// A folder for a cfg.ini that many saves go into one after the other, for a QTemporaryDir: on
// the memory file system where there is one. What such a test checks is the writers' lock and
// the one replace of each save, which do not depend on the file system, while a disk's sync of
// every save would make 2,000 saves take half a minute.
inline QString manySavesFolder() {
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base =
        memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return base + QStringLiteral("/vantrel-saves-XXXXXX");
}

// The writers' lock of a cfg.ini, held as another program that writes it holds it, until this
// goes.
class HeldWriterLock {
public:
    explicit HeldWriterLock(const QString& cfgPath)
        : m_fd(::open(QFile::encodeName(cfgPath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~HeldWriterLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldWriterLock(const HeldWriterLock&) = delete;
    HeldWriterLock& operator=(const HeldWriterLock&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};
