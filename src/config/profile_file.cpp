#include "config/profile_file.h"

#include "app/app_error.h"
#include "config/ini_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

std::function<void()>& beforeReplace() {
    static std::function<void()> hook;
    return hook;
}

// The file's bytes; empty for a missing file, nothing when it exists but cannot be read.
std::optional<QByteArray> readContents(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

[[noreturn]] void failWrite(const QString& path) {
    throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

QString withoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

} // namespace

void ProfileFile::setBeforeReplaceForTests(std::function<void()> hook) {
    beforeReplace() = std::move(hook);
}

QStringList ProfileFile::readSections() const {
    return IniText::sectionNames(readContents(m_path).value_or(QByteArray()));
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const std::optional<QByteArray> contents = readContents(m_path);
    if (contents) {
        if (std::optional<QString> found = IniText::value(*contents, section, key))
            return *found;
    }
    return withoutTrailingBlanks(defaultValue);
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A file that is there but cannot be read is not replaced: its configurations would
    // be lost with it.
    const std::optional<QByteArray> contents = readContents(m_path);
    if (!contents)
        failWrite(m_path);
    const QByteArray updated = IniText::withValue(*contents, section, key, value);

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(m_path);
    // On any failure the unfinished new file goes with `file`; cfg.ini is not touched.
    if (file.write(updated) != updated.size() || !file.flush())
        failWrite(m_path);
    if (beforeReplace())
        beforeReplace()();
    if (!file.commit())
        failWrite(m_path);
}
