#pragma once

#include "base/app_error.h"
#include "config/ini_text.h"

#include <QString>
#include <QStringList>
#include <functional>

// cfg.ini refused as a whole: too large to read, or held by another writer for too long.
// The message is the window's; vantrelctl words the same facts itself.
class ConfigFileRefused : public AppError {
public:
    enum class Reason {
        TooLarge, // above ProfileFile::kMaxBytes: neither read nor written
        Busy,     // another writer held the lock for ProfileFile::kLockWaitMs: nothing written
    };
    // `writing`: refused to a write, whose message starts as every failed write's does.
    ConfigFileRefused(Reason reason, const QString& path, qint64 size, bool writing);

    Reason reason() const { return m_reason; }
    const QString& path() const { return m_path; }
    qint64 size() const { return m_size; } // TooLarge: the file's size in bytes

private:
    Reason m_reason;
    QString m_path;
    qint64 m_size;
};

// An initialization file on disk, read and written with the operations of the Windows
// profile functions the configurations rely on. Constructing one touches nothing on disk;
// every call opens the file anew, so changes made by hand or by another program between
// calls are seen.
//
// Sharing. Any number of processes may read and write the file at once (the window and
// vantrelctl, several of each). Every change is a read-change-replace under an advisory
// lock, flock on "<file>.lock" beside the file, which is made once and never renamed or
// removed; the file is read afresh under the lock, so no writer replaces what another has
// just written. Readers take no lock: the file is only ever replaced whole by a rename, so a
// reader sees the old file or the new one, and never holds up a writer.
//
// Size. A file above kMaxBytes is not read: every read and write raises ConfigFileRefused
// (TooLarge) after one look at its size, and the file keeps its bytes.
class ProfileFile {
public:
    // The largest cfg.ini read or written. A configuration takes about 250 bytes, so this
    // is about a million of them; on such a file a whole save of the window takes 0.6 s on a
    // quiet machine, 1.5 s on a busy one (bench/config/config_ini_scale_bench), and a read
    // takes memory about the file's size.
    static constexpr qint64 kMaxBytes = qint64(256) << 20;
    // How long a writer waits for the lock before it gives up and writes nothing.
    static constexpr int kLockWaitMs = 5000;

    explicit ProfileFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // Every section name, in the order of the file; a missing file gives none.
    QStringList readSections() const;

    // Whether there is a section of that name, found as readString and writeString find it.
    bool hasSection(const QString& section) const;

    // The value of a key, or the default with its trailing blanks removed when the file,
    // the section or the key is missing or the file cannot be read. Only a file above
    // kMaxBytes raises (ConfigFileRefused).
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // The values of several keys of one section, as readString gives each, from one read
    // of the file: all of them from the same version of it.
    QStringList readStrings(const QString& section, const QStringList& keys,
                            const QString& defaultValue) const;

    // Sets one value and has it on disk when it returns (see change()).
    void writeString(const QString& section, const QString& key, const QString& value);

    // Sets several values of one section in one replace of the file: the file afterwards
    // holds exactly what writeString key by key would leave, but no reader, crash or full
    // disk ever sees some of them without the others.
    void writeStrings(const QString& section, const QList<IniText::KeyValue>& values);

    // One read-change-replace under the lock: `edit` gets the file's contents as they are
    // now (empty for a missing file) and returns the change; it may raise, and then nothing
    // is written. When it returns, the new file is on disk.
    //
    // The whole file is written anew beside the old one and then renamed over it, so a crash
    // or a full disk leaves either the old file or the new one, never a mix. A new file that
    // a killed writer left behind ("<file>.vantrel-tmp-XXXXXX", older than the moment this
    // writer got the lock) is removed. The new file gets the old one's mode, owner and group
    // (as far as the system lets this user give them: root keeps all three, a user keeps the
    // owner when it is the user and the group when the user belongs to it).
    //
    // A path that is a symbolic link (or a chain of them) is written through to the file it
    // ends at, which is replaced in its own folder and locked there; the links stay as they
    // are. A link that ends at no file creates that file, as a write to a missing cfg.ini
    // does.
    //
    // Raises AppError "Unable to write to <path>" when the file cannot be read or written,
    // and refuses a read-only file as the Windows profile functions do: one this user may not
    // write to, or, for root, whom permissions do not stop, one without any write permission.
    // Raises ConfigFileRefused when the lock stays held for kLockWaitMs or the file is above
    // kMaxBytes. The file then keeps what it held.
    void change(const std::function<IniText::Change(const QByteArray& contents)>& edit);

    // Tests only: runs when the new contents are on disk and the old file has not been
    // replaced yet (a crash at the worst moment). Empty to switch it off.
    static void setBeforeReplaceForTests(std::function<void()> hook);

private:
    QString m_path;
};
