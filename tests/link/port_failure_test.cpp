// What the second line of a port failure says: how to get access to a refused device, and
// which program holds a busy one, as the system tells it.

#include "link/port_failure.h"
#include "pty_peer.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks the wording of port failures and the search for the process that holds a device. The
// wording tests compare strings built from fixed values and need no device. The search tests set
// up a real case: a terminal from a PtyPeer, and a child "sleep" that either has it open or is
// named in its lock file. They ask findPortHolder while the child lives and again after it has
// been killed and reaped, so an answer must come from the live state of the system. The lock test
// writes to the machine's real lock folder and is skipped where it may not.
extern char** environ;

namespace {

// Expected wherever joining the group would not help the user.
const QString kAdministrator = QStringLiteral(
    "Нет доступа к /dev/ttyUSB0: права на устройство должен изменить администратор (например, "
    "правилом udev).");

// The one arg() call fills both places, as it replaces every "%1" in the text.
QString joinGroup(const QString& group) {
    return QStringLiteral("Нет доступа к /dev/ttyUSB0: добавьте пользователя в группу %1 (sudo "
                          "usermod -aG %1 $USER) и войдите в систему заново.")
        .arg(group);
}

// A "sleep" of its own, with its standard input opened on the given file when one is given.
class Sleeper {
public:
    explicit Sleeper(const QString& input = QString()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray path = QFile::encodeName(input);
        // The open runs in the child, so the test process gains no descriptor on the device from
        // it and cannot be taken for the holder. Without a path the child inherits the test's own
        // standard input.
        if (!input.isEmpty())
            posix_spawn_file_actions_addopen(&actions, 0, path.constData(), O_RDWR | O_NOCTTY, 0);
        // The argument list takes pointers to writable characters, hence arrays and not literals.
        // The 30 seconds bound the child's life if the test dies before end() runs.
        char sleep[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        if (::posix_spawnp(&m_pid, "sleep", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Sleeper() { end(); }
    // A copy would kill and reap the same pid a second time, when the system may have given it to
    // another process.
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t pid() const { return m_pid; }
    // Kills and then reaps, so that on return the pid is gone and not a zombie that still looks
    // alive. The guard matters: kill() with -1 signals every process the user may signal, and with
    // 0 the test's own group. Resetting the pid makes the destructor's later call do nothing.
    void end() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The first place the lock of the device may be written, as a program that locks it would.
QString writableLockFile(const QString& device) {
    for (const QString& candidate : lockFileCandidates(device)) {
        // The folder is tested, not the file, since the lock need not exist yet. An empty result
        // means that no candidate's folder is writable.
        if (::access(QFile::encodeName(QFileInfo(candidate).path()).constData(), W_OK) == 0)
            return candidate;
    }
    return QString();
}

} // namespace

TEST(AccessReason, JoiningTheGroupOnlyWhereTheGroupMayUseTheDevice) {
    struct Case {
        const char* name;
        std::optional<DeviceGroup> group;
        QString reason;
    };
    // The advice to join needs a named group other than root with both the read and the write bit.
    // In 0660 the group digit is 6, which is both; 0620 gives it only 2 (write) and 0640 only 4
    // (read).
    const Case cases[] = {
        {"dialout may read and write", DeviceGroup{"dialout", 20, 0660}, joinGroup("dialout")},
        {"another group that may", DeviceGroup{"uucp", 14, 0660}, joinGroup("uucp")},
        {"dialout may only write", DeviceGroup{"dialout", 20, 0620}, kAdministrator},
        {"dialout may only read", DeviceGroup{"dialout", 20, 0640}, kAdministrator},
        {"no access for the group", DeviceGroup{"dialout", 20, 0600}, kAdministrator},
        {"the group is root", DeviceGroup{"root", 0, 0660}, kAdministrator},
        {"a group the system cannot name", DeviceGroup{"", 4321, 0660}, kAdministrator},
        {"the device cannot be looked at", std::nullopt, kAdministrator},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accessReason(QStringLiteral("/dev/ttyUSB0"), c.group), c.reason) << c.name;
}

// One table of causes: each in the window's Russian and in vantrelctl's English, with the
// same values in it.
TEST(CauseText, EveryCauseInBothLanguages) {
    // The first value holds a marker itself. Filled in by chained arg() calls, its "%2" would be
    // replaced by the second value and give "/tmp/dialout port", which the last check in the loop
    // looks for.
    const QStringList values{QStringLiteral("/tmp/%2 port"), QStringLiteral("dialout"),
                             QStringLiteral("4242")};
    // Walks the enum by number, so a cause placed before NoSuchDevice or after ConnectionLost
    // would not be checked.
    for (int cause = int(PortCause::NoSuchDevice); cause <= int(PortCause::ConnectionLost);
         ++cause) {
        const QString russian = causeText(PortCause(cause), CauseLanguage::Russian, values);
        const QString english = causeText(PortCause(cause), CauseLanguage::English, values);
        EXPECT_FALSE(english.isEmpty()) << cause;
        EXPECT_NE(english, russian) << cause;
        for (const QChar c : english)
            EXPECT_LT(c.unicode(), 0x80) << english.toStdString();
        // Whatever a cause names, it names in both; a "%2" in a value stays as it is.
        for (const QString& value : values)
            EXPECT_EQ(english.contains(value), russian.contains(value)) << english.toStdString();
        EXPECT_FALSE(english.contains(QStringLiteral("dialout port"))) << english.toStdString();
    }
    EXPECT_EQ(heldReason(QStringLiteral("/dev/ttyUSB0"), PortHolder{QStringLiteral("minicom"), 7},
                         CauseLanguage::English),
              QStringLiteral("Port /dev/ttyUSB0 is already open in minicom (pid 7)."));
    EXPECT_EQ(accessReason(QStringLiteral("/dev/ttyUSB0"), DeviceGroup{"dialout", 20, 0660},
                           CauseLanguage::English),
              QStringLiteral("No access to /dev/ttyUSB0: add the user to the group dialout (sudo "
                             "usermod -aG dialout $USER) and log in again."));
}

TEST(HeldReason, NamesTheHolderOnlyWhenKnown) {
    EXPECT_EQ(
        heldReason(QStringLiteral("/dev/ttyUSB0"), PortHolder{QStringLiteral("minicom"), 4242}),
        QStringLiteral("Порт /dev/ttyUSB0 уже открыт программой minicom (pid 4242)."));
    EXPECT_EQ(heldReason(QStringLiteral("/dev/ttyUSB0"), std::nullopt),
              QStringLiteral("Порт /dev/ttyUSB0 уже открыт другой программой."));
}

TEST(FindPortHolder, AProcessWithTheDeviceOpen) {
    PtyPeer peer;
    // Nobody is found at first, so the later hit can only be due to the Sleeper.
    EXPECT_EQ(findPortHolder(peer.slavePath()), std::nullopt);
    Sleeper holder(peer.slavePath());
    ASSERT_GT(holder.pid(), 0);
    std::optional<PortHolder> found;
    // Up to 100 tries with 10 ms after each, about a second, for the child to show up with the
    // device open.
    for (int i = 0; i < 100 && !found; ++i, ::usleep(10000))
        found = findPortHolder(peer.slavePath());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, QStringLiteral("sleep"));
    EXPECT_EQ(found->pid, holder.pid());
    holder.end();
    EXPECT_EQ(findPortHolder(peer.slavePath()), std::nullopt);
}

TEST(FindPortHolder, TheLiveProcessOfALockFile) {
    PtyPeer peer;
    const QString lockFile = writableLockFile(peer.slavePath());
    if (lockFile.isEmpty())
        GTEST_SKIP() << "no lock folder is writable here";
    // A lock left by a program that was killed while it held an earlier terminal of this
    // number is stale: this terminal is new and nobody holds it.
    QFile::remove(lockFile);
    // Started without the device, so only the lock file can lead to this process.
    Sleeper locker;
    ASSERT_GT(locker.pid(), 0);
    // The file is closed when the lambda returns, so the content is on disk before the search
    // reads it. A failed ASSERT leaves only the lambda, not the test.
    const auto writeLock = [&](const QByteArray& content) {
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // Qt's lock has the bare pid on its first line, then program and host. The uucp one pads the
    // pid to ten characters, so 4242 gets six blanks in front, and names no program: "sleep" must
    // then be found from the pid.
    const struct {
        const char* name;
        QByteArray content;
    } styles[] = {
        {"Qt's", QByteArray::number(locker.pid()) + "\nsleep\nhost\n"},
        {"uucp's", QByteArray::number(locker.pid()).rightJustified(10, ' ') + "\n"},
    };
    for (const auto& style : styles) {
        writeLock(style.content);
        const std::optional<PortHolder> found = findPortHolder(peer.slavePath());
        ASSERT_TRUE(found) << style.name;
        EXPECT_EQ(found->program, QStringLiteral("sleep")) << style.name;
        EXPECT_EQ(found->pid, locker.pid()) << style.name;
    }
    // The lock of a process that has ended says nothing.
    locker.end();
    // The uucp lock is still in place here; only its process is gone.
    EXPECT_EQ(findPortHolder(peer.slavePath()), std::nullopt);
    QFile::remove(lockFile);
}

// Under /dev/ that prefix is dropped and further slashes become underscores: "pts/7" gives
// "pts_7". Elsewhere the whole path is used, its leading slash included.
TEST(LockFileCandidates, NamedAsQtAndUucpNameThem) {
    const QStringList candidates = lockFileCandidates(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.first(), QStringLiteral("/var/lock/LCK..ttyUSB0"));
    EXPECT_TRUE(lockFileCandidates(QStringLiteral("/dev/pts/7"))
                    .contains(QStringLiteral("/var/lock/LCK..pts_7")));
    EXPECT_TRUE(lockFileCandidates(QStringLiteral("/tmp/boards/board-1"))
                    .contains(QStringLiteral("/var/lock/LCK.._tmp_boards_board-1")));
}
