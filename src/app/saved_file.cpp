/*
 * Saves a record to a file the user picks and builds time-stamped names for such files.
 */
#include "app/saved_file.h"

#include "app/dialogs.h"
#include "app/error_display.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>

void saveThroughDialog(const QString& title, const QString& proposedName,
                       const QStringList& fileTypes,
                       const std::function<QByteArray(int fileType)>& contents) {
    const std::optional<Dialogs::SaveTarget> target =
        Dialogs::current().chooseSaveFile(title, proposedName, fileTypes);
    if (!target)
        return;
    // The bytes are asked for only after the dialog closes, so Cancel costs nothing and the record
    // includes what arrived while the dialog was open.
    const QByteArray bytes = contents(target->fileType);
    QSaveFile file(target->path);
    // Unbuffered, a short write on a full disk shows in write()'s count; buffered, commit()
    // would report success for a cut file.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         file.write(bytes) == bytes.size() && file.commit();
    // After a failed open or a short write commit() is not reached, and QSaveFile drops its
    // temporary file when it is destroyed.
    if (!written)
        showErrorDisplay(QCoreApplication::translate("TForm1", "Не удалось записать %1: %2")
                             .arg(QDir::toNativeSeparators(target->path), file.errorString()));
}

QString recordFileName(const QString& prefix, const QString& ending) {
    // Dashes stand in for the colons of the time, which Windows does not allow in file names;
    // names with the same prefix sort by time.
    return prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           ending;
}
