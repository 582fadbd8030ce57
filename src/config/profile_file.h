#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// An initialization file on disk, read and written with the four operations of the Windows
// profile functions the configurations rely on. Constructing one touches nothing on disk;
// every call opens the file anew, so changes made by hand between calls are seen.
class ProfileFile {
public:
    explicit ProfileFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // Every section name, in the order of the file; a missing file gives none.
    QStringList readSections() const;

    // The value of a key, or the default with its trailing blanks removed when the file,
    // the section or the key is missing or the file cannot be read. Never fails.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // Sets one value and has it on disk when it returns. The whole file is written anew
    // beside the old one and then renamed over it, so a crash or a full disk leaves either
    // the old file or the new one, never a mix. The new file gets the old one's mode, owner
    // and group (as far as the system lets this user give them: root keeps all three, a user
    // keeps the owner when it is the user and the group when the user belongs to it).
    //
    // A path that is a symbolic link (or a chain of them) is written through to the file it
    // ends at, which is replaced in its own folder; the links stay as they are. A link that
    // ends at no file creates that file, as a write to a missing cfg.ini does.
    //
    // Raises AppError "Unable to write to <path>" when the file cannot be read or written,
    // and refuses a read-only file as the Windows profile functions do: one this user may not
    // write to, or, for root, whom permissions do not stop, one without any write permission.
    // The file then keeps what it held.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Tests only: runs when the new contents are on disk and the old file has not been
    // replaced yet (a crash at the worst moment). Empty to switch it off.
    static void setBeforeReplaceForTests(std::function<void()> hook);

private:
    QString m_path;
};
