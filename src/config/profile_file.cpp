#include "config/profile_file.h"

#include "base/app_error.h"
#include "config/ini_text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a replacement file's name adds to the name of the file it replaces, before six
// random letters and digits. Only files named so are removed as leftovers.
const QByteArray kReplacementMark = QByteArrayLiteral(".vantrel-tmp-");
constexpr int kReplacementLetters = 6;
const QByteArray kLockSuffix = QByteArrayLiteral(".lock");

std::function<void()>& beforeReplace() {
    static std::function<void()> hook;
    return hook;
}

// A file descriptor of the system, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd) {
        close();
        m_fd = fd;
    }

    // False when the system reports an error that it had held back until the close (a file
    // system over the network does so for a failed write).
    bool close() {
        if (m_fd < 0)
            return true;
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

int openFile(const QByteArray& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Asks for huge pages under the room of a large file's bytes, where the system gives them on
// request. Reading a large file into fresh memory costs the system one fault per small page
// it fills, and on a file of hundreds of megabytes these faults took several times longer
// than reading and passing the bytes (bench/config/config_ini_scale_bench); a huge page
// takes 512 small ones in one fault. Only the whole huge pages inside the room can be such.
void preferHugePages(QByteArray& bytes) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    char* const data = bytes.data();
    const auto start = std::size_t(reinterpret_cast<quintptr>(data));
    const std::size_t skip = (kHugePage - start % kHugePage) % kHugePage;
    const auto size = std::size_t(bytes.size());
    if (size >= skip + kHugePage)
        ::madvise(data + skip, (size - skip) / kHugePage * kHugePage, MADV_HUGEPAGE);
}

// What a path holds before an operation. A missing file is no failure; readable is false
// when the file is there but cannot be read (a folder, a device or a pipe is no cfg.ini
// either) or is above the limit (tooLarge).
struct FileContents {
    bool readable = false;
    bool exists = false;
    bool tooLarge = false;
    struct stat status {};
    QByteArray bytes;
};

// One open and one read of the whole file (the size is known before), then the reader
// passes the bytes once: on a file of hundreds of megabytes this is what keeps every call
// quick while each one still sees the file as it is at that moment. A file above the limit
// is not read at all; one that grows past it while it is read is given up.
FileContents readFile(const QByteArray& path) {
    FileContents file;
    // No wait on a pipe that has no writer; a regular file takes no notice of the flag.
    const Descriptor fd(openFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd.isOpen()) {
        file.readable = errno == ENOENT || errno == ENOTDIR;
        return file;
    }
    file.exists = true;
    if (::fstat(fd.get(), &file.status) != 0 || !S_ISREG(file.status.st_mode))
        return file;
    if (file.status.st_size > ProfileFile::kMaxBytes) {
        file.tooLarge = true;
        return file;
    }
    // One byte more than the size, so that the read which finds the end needs no more room;
    // a file that grows in the meantime is read to its new end.
    QByteArray& bytes = file.bytes;
    bytes.resize(qsizetype(file.status.st_size) + 1);
    preferHugePages(bytes);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > ProfileFile::kMaxBytes) {
                file.status.st_size = got;
                file.tooLarge = true;
                bytes.clear();
                return file;
            }
            bytes.resize(qMin(got + qMax(got / 2, qsizetype(1) << 16), ProfileFile::kMaxBytes + 1));
            preferHugePages(bytes);
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return file;
        }
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    file.readable = true;
    return file;
}

// The file a path ends at when its symbolic links are followed one by one (each relative
// link from its own folder); nothing for a loop of links. The path itself when it is no
// link, also when it names no file.
std::optional<QByteArray> finalTarget(QByteArray path) {
    constexpr int kMostLinks = 40; // the system's own limit on a chain of links
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n <= 0 || std::size_t(n) >= sizeof target)
            return std::nullopt;
        QByteArray next(target, n);
        if (!next.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            if (slash >= 0)
                next.prepend(path.first(slash + 1));
        }
        path = next;
    }
    return std::nullopt;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.first(qMax(slash, qsizetype(1)));
}

// Windows' profile functions refuse a read-only file. A file without any write permission
// is read-only for everyone, root included, whom the system's own check would let through;
// otherwise the system says whether this user may write to it (its mode, access lists, a
// file system mounted read-only, a file marked immutable).
bool mayWrite(const QByteArray& path, const struct stat& status) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// The new contents of a file, written beside it in its own folder (a rename cannot cross
// file systems) and then renamed over it. Removed again when it has not replaced the old
// file, on every path out, an exception included.
class ReplacementFile {
public:
    explicit ReplacementFile(QByteArray target) : m_target(std::move(target)) {}
    ~ReplacementFile() {
        m_fd.close();
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // A new file gets the mode any program gives a new file here (0666 less the umask).
    bool create() {
        static const char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = m_target + kReplacementMark;
            for (int i = 0; i < kReplacementLetters; ++i)
                name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
            const int fd = openFile(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                m_fd.reset(fd);
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // The old file's owner, group and mode. Root gives all three; a user can give the group
    // when he belongs to it, and keeps the file his own otherwise, as any program that saves
    // through a new file does.
    bool takeOver(const struct stat& old) {
        if (::fchown(m_fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(m_fd.get(), uid_t(-1), old.st_gid);
        // After the owner: a change of owner clears the set-user and set-group bits.
        return ::fchmod(m_fd.get(), old.st_mode & 07777) == 0;
    }

    bool write(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            const ssize_t n = ::write(m_fd.get(), bytes.data(), std::size_t(bytes.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes = bytes.sliced(n);
        }
        return true;
    }

    // The new contents on disk before the rename, so that a crash after it finds them whole.
    bool sync() { return ::fsync(m_fd.get()) == 0 && m_fd.close(); }

    bool replace() {
        if (::rename(m_name.constData(), m_target.constData()) != 0)
            return false;
        m_name.clear();
        // The rename itself on disk; where the folder cannot be synced, the rename still
        // stands, the system writes it out in its own time.
        const Descriptor directory(openFile(folderOf(m_target), O_RDONLY | O_DIRECTORY));
        if (directory.isOpen())
            ::fsync(directory.get());
        return true;
    }

private:
    QByteArray m_target;
    QByteArray m_name;
    Descriptor m_fd;
};

[[noreturn]] void failWrite(const QString& path) {
    throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

// The writers' lock of a file: flock on "<file>.lock" beside it. The lock file is made by
// the first writer and stays; it is never renamed, so every writer locks the same file, and
// the system lets the lock go when its holder ends, however it ends.
class WriterLock {
public:
    // Opens (or makes) the lock file; false when the folder allows neither.
    bool open(const QByteArray& target) {
        const QByteArray path = target + kLockSuffix;
        // No link followed and no wait on anything but a plain file put in its place.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        m_fd.reset(openFile(path, O_RDWR | O_CREAT | kFlags, 0666));
        // Someone else's lock file this user may only read locks as well.
        if (!m_fd.isOpen())
            m_fd.reset(openFile(path, O_RDONLY | kFlags));
        struct stat status {};
        return m_fd.isOpen() && ::fstat(m_fd.get(), &status) == 0 && S_ISREG(status.st_mode);
    }

    // Waits up to the given time. Tries again every millisecond rather than waiting in the
    // system: a wait there could only be ended by a signal, which the window has no use for.
    // A writer holds the lock for a few milliseconds, so a longer pause between the tries
    // would leave the file idle between writers most of the time.
    bool acquire(int waitMs) {
        const QDeadlineTimer deadline(waitMs);
        while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
        ::clock_gettime(CLOCK_REALTIME, &m_acquiredAt);
        return true;
    }

    // When the lock was got: every replacement file older than this is a leftover.
    const timespec& acquiredAt() const { return m_acquiredAt; }

private:
    Descriptor m_fd;
    timespec m_acquiredAt{};
};

bool isReplacementOf(const QByteArray& name, const QByteArray& fileName) {
    const qsizetype prefix = fileName.size() + kReplacementMark.size();
    if (name.size() != prefix + kReplacementLetters || !name.startsWith(fileName) ||
        name.sliced(fileName.size(), kReplacementMark.size()) != kReplacementMark)
        return false;
    return std::all_of(name.begin() + prefix, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Replacement files that writers killed before their rename left beside the file. A writer
// makes one only while it holds the lock, so with the lock held every such file older than
// the lock is one whose writer has gone.
void removeLeftovers(const QByteArray& target, const timespec& lockedAt) {
    const QByteArray folder = folderOf(target);
    const QByteArray fileName = target.sliced(target.lastIndexOf('/') + 1);
    DIR* const directory = ::opendir(folder.constData());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        struct stat status {};
        if (isReplacementOf(name, fileName) &&
            ::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && before(status.st_mtim, lockedAt))
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

QString withoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// The contents of a file for a read; a file above the limit is refused.
FileContents readForReading(const QString& path) {
    FileContents file = readFile(QFile::encodeName(path));
    if (file.tooLarge)
        throw ConfigFileRefused(ConfigFileRefused::Reason::TooLarge, path,
                                qint64(file.status.st_size), false);
    return file;
}

} // namespace

ConfigFileRefused::ConfigFileRefused(Reason reason, const QString& path, qint64 size, bool writing)
    : AppError([&] {
          const QString shown = QDir::toNativeSeparators(path);
          // The first line of a refused write is the one the Windows tool showed for any
          // write that failed; the second says why.
          const QString failed =
              writing ? QStringLiteral("Unable to write to %1\n").arg(shown) : QString();
          if (reason == Reason::Busy)
              return failed + QCoreApplication::translate(
                                  "ConfigFile", "Файл занят: другая программа записывает в него "
                                                "дольше %1 с. Ничего не записано, повторите "
                                                "попытку.")
                                  .arg(ProfileFile::kLockWaitMs / 1000);
          return failed + QCoreApplication::translate(
                              "ConfigFile", "Файл %1 больше %2 МБ (%3 байт): такой файл "
                                            "программа не читает и ничего в него не записывает.")
                              .arg(shown, QString::number(ProfileFile::kMaxBytes >> 20),
                                   QString::number(size));
      }()),
      m_reason(reason), m_path(path), m_size(size) {}

void ProfileFile::setBeforeReplaceForTests(std::function<void()> hook) {
    beforeReplace() = std::move(hook);
}

QStringList ProfileFile::readSections() const {
    return IniText::sectionNames(readForReading(m_path).bytes);
}

bool ProfileFile::hasSection(const QString& section) const {
    return IniText::hasSection(readForReading(m_path).bytes, section);
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    return readStrings(section, {key}, defaultValue).front();
}

QStringList ProfileFile::readStrings(const QString& section, const QStringList& keys,
                                     const QString& defaultValue) const {
    const FileContents file = readForReading(m_path);
    QList<std::optional<QString>> found(keys.size());
    if (file.readable)
        found = IniText::values(file.bytes, section, keys);
    QStringList texts;
    for (const std::optional<QString>& value : found)
        texts << value.value_or(withoutTrailingBlanks(defaultValue));
    return texts;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    writeStrings(section, {{key, value}});
}

void ProfileFile::writeStrings(const QString& section, const QList<IniText::KeyValue>& values) {
    change([&](const QByteArray& contents) {
        return IniText::sectionChange(contents, section, values);
    });
}

void ProfileFile::change(const std::function<IniText::Change(const QByteArray&)>& edit) {
    const std::optional<QByteArray> target = finalTarget(QFile::encodeName(m_path));
    if (!target)
        failWrite(m_path);
    // What is refused anyway is refused before a lock file is made beside it.
    struct stat status {};
    if (::stat(target->constData(), &status) == 0 &&
        (!S_ISREG(status.st_mode) || !mayWrite(*target, status)))
        failWrite(m_path);

    WriterLock lock;
    if (!lock.open(*target))
        failWrite(m_path);
    if (!lock.acquire(kLockWaitMs))
        throw ConfigFileRefused(ConfigFileRefused::Reason::Busy, m_path, 0, true);
    removeLeftovers(*target, lock.acquiredAt());

    // A file that is there but cannot be read is not replaced: its configurations would
    // be lost with it.
    const FileContents old = readFile(*target);
    if (old.tooLarge)
        throw ConfigFileRefused(ConfigFileRefused::Reason::TooLarge, m_path,
                                qint64(old.status.st_size), true);
    if (!old.readable || (old.exists && !mayWrite(*target, old.status)))
        failWrite(m_path);
    const IniText::Change change = edit(old.bytes);

    // On any failure the unfinished new file goes with `file`; cfg.ini is not touched.
    ReplacementFile file(*target);
    if (!file.create() || (old.exists && !file.takeOver(old.status)))
        failWrite(m_path);
    const QByteArrayView bytes(old.bytes);
    if (!file.write(bytes.first(change.begin)) || !file.write(change.text) ||
        !file.write(bytes.sliced(change.end)) || !file.sync())
        failWrite(m_path);
    if (beforeReplace())
        beforeReplace()();
    if (!file.replace())
        failWrite(m_path);
}
