#pragma once

// A folder whose disk fills up when the test says so, for tests of a full disk part-way
// through a save.
//
// Where the test may mount (root, as CI runs), the folder gets a small tmpfs of its own, in a
// private mount namespace of the test's thread: the processes the test starts see it, nothing
// outside does, and it goes with the test. Elsewhere the size of the files this process and
// the processes it starts may write is limited instead (RLIMIT_FSIZE), which fails the write
// of a new file at the same place: where it outgrows the room left.
//
// oldConfigurations() makes a file whose size sits just below a block's end, so that both
// ways fail a save at the same point: the file with a few keys more still fits, the file with
// all nine keys of a configuration does not. Nine single-key writes would leave some keys.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk {
public:
    explicit SmallDisk(QString folder) : m_folder(std::move(folder)) {
        const QByteArray path = QFile::encodeName(m_folder);
        m_tmpfs = ::unshare(CLONE_NEWNS) == 0 &&
                  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0;
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
    }
    ~SmallDisk() {
        makeRoom();
        if (m_tmpfs)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const QString& folder() const { return m_folder; }
    // What stands for the full disk, for messages.
    const char* how() const { return m_tmpfs ? "tmpfs" : "file size limit"; }

    // Leaves room for a new file of `bytes` (up to a block more on the tmpfs, which counts
    // whole blocks): a larger one fails part-way.
    bool leaveRoom(qint64 bytes) {
        if (!m_tmpfs) {
            m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_limit;
            limit.rlim_cur = rlim_t(bytes);
            m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return m_limited;
        }
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(m_folder).constData(), &disk) != 0)
            return false;
        const auto block = qint64(disk.f_frsize);
        const qint64 free = qint64(disk.f_bavail) * block;
        QFile filler(fillerPath());
        if (free < bytes || !filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray zeros((free - bytes) / block * block, '\0');
        return filler.write(zeros) == zeros.size();
    }

    // Room again for everything.
    void makeRoom() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
            std::signal(SIGXFSZ, m_oldSignal);
            m_limited = false;
        }
        QFile::remove(fillerPath());
    }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_tmpfs = false;
    bool m_limited = false;
    rlimit m_limit{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

// Configurations of one key each, "[OLDi]" with "CMD_1=01.33.i|", and a comment line that
// brings the file to 120 bytes below a multiple of 4 KiB (about 20 kB): room for 100 bytes
// more then ends inside the file's last block.
inline QByteArray oldConfigurations() {
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += QStringLiteral("[OLD%1]\r\nCMD_1=01.33.%1|\r\n").arg(i).toLatin1();
    constexpr qsizetype kSize = 5 * 4096 - 120;
    return bytes + ';' + QByteArray(kSize - bytes.size() - 3, '-') + "\r\n";
}
