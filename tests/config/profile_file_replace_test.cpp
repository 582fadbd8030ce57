// A write replaces cfg.ini through a new file; the file stays as the user set it up: its mode,
// owner and group, a read-only file refused, a symbolic link written through to its target.
// CI runs these as root; as a normal user the cases that need root to set up are skipped.

#include "base/app_error.h"
#include "config/profile_file.h"
#include "error_of.h"
#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kOldContents = "; hand notes\r\n[A]\r\nCMD_1=01.33.00|\r\nCMD_2=old\r\n";
const std::string kNewContents = "; hand notes\r\n[A]\r\nCMD_1=01.33.00|\r\nCMD_2=new\r\n";

struct stat statusOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

std::string octal(mode_t mode) {
    return QString::number(mode & 07777, 8).toStdString();
}

class ProfileFileReplaceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString at(const QString& name) const { return dir.filePath(name); }

    // A new file in place of any old one, whose mode may forbid writing, and no writers' lock
    // file beside it yet.
    static void put(const QString& path, const std::string& bytes, mode_t mode = 0644) {
        QFile::remove(path);
        QFile::remove(path + ".lock");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // The bytes of a file, read as root would: the mode of a refused file may forbid reading.
    static std::string bytesOf(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status {};
        if (::stat(name.constData(), &status) != 0)
            return "<no file>";
        ::chmod(name.constData(), 0600);
        const QByteArray bytes = fileBytes(path);
        ::chmod(name.constData(), status.st_mode & 07777);
        return bytes.toStdString();
    }

    static std::string writeRefusal(const QString& path) {
        return raisedMessage([&] { ProfileFile(path).writeString("A", "CMD_2", "new"); })
            .value_or(QStringLiteral("<written>"))
            .toStdString();
    }

    static std::string refusalOf(const QString& path) {
        return ("Unable to write to " + path).toStdString();
    }

    // Every name in a folder, hidden ones included: a refused or finished write leaves no
    // new file behind, only the writers' lock file that a write makes once.
    static std::string entries(const QString& folder) {
        return QDir(folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .join(QLatin1Char(' '))
            .toStdString();
    }
};

// ---- Mode, owner and group ----

struct KeepCase {
    const char* what;
    mode_t mode;
    uid_t owner; // -1: this process's user
    gid_t group; // -1: this process's group
};

// Root can give the file any owner and group: the new file must get them back, with the
// mode, set-group bit included (a change of owner clears it).
TEST_F(ProfileFileReplaceTest, NewFileKeepsModeOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner and group to start from needs root";
    const KeepCase cases[] = {
        {"readable by its group, a group of its own", 0640, uid_t(-1), 42},
        {"another user's file, private", 0600, 1234, 1234},
        {"another user's file, shared with a group", 0664, 1234, 42},
        {"set-group bit", 02660, uid_t(-1), 42},
        {"readable by all", 0644, uid_t(-1), gid_t(-1)},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = at("cfg.ini");
        put(path, kOldContents);
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chown(name.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        const struct stat before = statusOf(path);

        ProfileFile(path).writeString("A", "CMD_2", "new");

        const struct stat after = statusOf(path);
        EXPECT_EQ(octal(after.st_mode), octal(c.mode));
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino); // replaced, not written in place
        EXPECT_EQ(bytesOf(path), kNewContents);
        EXPECT_EQ(entries(dir.path()), "cfg.ini cfg.ini.lock");
    }
}

// A user's own file: the mode the user gave it stays, whatever the umask says of new files.
TEST_F(ProfileFileReplaceTest, UsersOwnFileKeepsItsMode) {
    const mode_t oldMask = ::umask(022);
    for (const mode_t mode : {0600, 0640, 0660, 0664, 0666, 0604, 0700}) {
        SCOPED_TRACE(octal(mode));
        const QString path = at("cfg.ini");
        put(path, kOldContents, mode);
        ProfileFile(path).writeString("A", "CMD_2", "new");
        EXPECT_EQ(octal(statusOf(path).st_mode), octal(mode));
        EXPECT_EQ(bytesOf(path), kNewContents);
    }
    ::umask(oldMask);
}

// A user who may write to another user's file through its group: the new file stays in that
// group with its mode, so the others of the group can still change it; the owner becomes the
// writing user, as only root can give a file to someone else.
TEST_F(ProfileFileReplaceTest, GroupMemberKeepsTheSharedGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "setting up a file of another user and a member of its group needs root";
    const QString path = at("cfg.ini");
    put(path, kOldContents, 0664);
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), 1234, 42), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const auto writeAsGroupMember = [&path] {
        const gid_t groups[] = {42};
        if (::setgroups(1, groups) != 0 || ::setgid(4321) != 0 || ::setuid(4321) != 0)
            std::exit(4);
        ProfileFile(path).writeString("A", "CMD_2", "new");
        std::exit(3);
    };
    EXPECT_EXIT(writeAsGroupMember(), ::testing::ExitedWithCode(3), "");
    const struct stat after = statusOf(path);
    EXPECT_EQ(octal(after.st_mode), "664");
    EXPECT_EQ(after.st_gid, gid_t(42));
    EXPECT_EQ(after.st_uid, uid_t(4321));
    EXPECT_EQ(bytesOf(path), kNewContents);
}

// ---- Read-only files ----

struct ReadOnlyCase {
    mode_t mode;
    bool rootWrites;  // root passes every permission; only a file with no write bit stops it
    bool ownerWrites; // the system's own check for the file's owner
};

TEST_F(ProfileFileReplaceTest, ReadOnlyFileIsRefusedAndKeepsItsBytes) {
    const bool root = ::geteuid() == 0;
    const ReadOnlyCase cases[] = {
        {0444, false, false}, {0400, false, false}, {0555, false, false}, {0000, false, false},
        {0464, true, false},  {0446, true, false},  {0644, true, true},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(octal(c.mode));
        const QString path = at("cfg.ini");
        put(path, kOldContents, c.mode);
        const bool writes = root ? c.rootWrites : c.ownerWrites;

        const std::string outcome = writeRefusal(path);

        EXPECT_EQ(outcome, writes ? "<written>" : refusalOf(path));
        EXPECT_EQ(bytesOf(path), writes ? kNewContents : kOldContents);
        EXPECT_EQ(octal(statusOf(path).st_mode), octal(c.mode));
        // A refused write makes no lock file.
        EXPECT_EQ(entries(dir.path()), writes ? "cfg.ini cfg.ini.lock" : "cfg.ini");
    }
}

// ---- Symbolic links ----

class ProfileFileLinkTest : public ProfileFileReplaceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath("program"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("shared/configs"));
    }
    static void link(const QString& target, const QString& path) {
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
            0);
    }
    // The text of a link, as it was made.
    static std::string linkText(const QString& path) {
        char text[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
        return n < 0 ? "<no link>" : std::string(text, std::size_t(n));
    }
};

struct LinkCase {
    const char* what;
    // Links as (path, text), made in this order; the first path is the one the program uses.
    QList<std::pair<QString, QString>> links;
};

TEST_F(ProfileFileLinkTest, LinkIsWrittenThroughToItsTargetAndStays) {
    const QString target = at("shared/configs/pump.ini");
    const LinkCase cases[] = {
        {"absolute link", {{"program/cfg.ini", target}}},
        {"relative link", {{"program/cfg.ini", "../shared/configs/pump.ini"}}},
        {"chain of links",
         {{"program/cfg.ini", "../shared/current.ini"},
          {"shared/current.ini", "configs/pump.ini"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, kOldContents, 0640);
        for (const auto& [path, text] : c.links)
            link(text, at(path));
        const std::string programFolder = entries(at("program"));
        const std::string sharedFolder = entries(at("shared"));

        ProfileFile file(at(c.links.front().first));
        file.writeString("A", "CMD_2", "new");

        EXPECT_EQ(bytesOf(target), kNewContents);
        EXPECT_EQ(octal(statusOf(target).st_mode), "640");
        for (const auto& [path, text] : c.links)
            EXPECT_EQ(linkText(at(path)), text.toStdString()) << path.toStdString();
        EXPECT_EQ(entries(at("program")), programFolder);
        EXPECT_EQ(entries(at("shared")), sharedFolder);
        // Locked beside the file that is replaced, where every path to it meets.
        EXPECT_EQ(entries(at("shared/configs")), "pump.ini pump.ini.lock");
        EXPECT_EQ(file.readString("A", "CMD_2", " ").toStdString(), "new");

        for (const auto& [path, text] : c.links)
            QFile::remove(at(path));
    }
}

// A link whose target is gone: the write creates the target, as a write to a missing cfg.ini
// creates cfg.ini, and the link then leads to it.
TEST_F(ProfileFileLinkTest, DanglingLinkCreatesItsTarget) {
    link("../shared/configs/pump.ini", at("program/cfg.ini"));
    ProfileFile file(at("program/cfg.ini"));
    EXPECT_EQ(file.readSections().size(), 0);
    file.writeString("A", "CMD_1", "01.33|");
    EXPECT_EQ(bytesOf(at("shared/configs/pump.ini")), "[A]\r\nCMD_1=01.33|\r\n");
    EXPECT_EQ(linkText(at("program/cfg.ini")), "../shared/configs/pump.ini");
    EXPECT_EQ(file.readSections().join(QLatin1Char(' ')).toStdString(), "A");
}

// Links that lead nowhere but round, a read-only target, a target in a folder that does not
// exist: refused with the program's path, links and files as they were.
TEST_F(ProfileFileLinkTest, RefusedLinkLeavesEverythingAsItWas) {
    const LinkCase cases[] = {
        {"link to itself", {{"program/cfg.ini", "cfg.ini"}}},
        {"two links in a ring",
         {{"program/cfg.ini", "../shared/a.ini"}, {"shared/a.ini", "../program/cfg.ini"}}},
        {"read-only target", {{"program/cfg.ini", "../shared/configs/pump.ini"}}},
        {"target in a missing folder", {{"program/cfg.ini", "../shared/gone/pump.ini"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        put(at("shared/configs/pump.ini"), kOldContents, 0444);
        for (const auto& [path, text] : c.links)
            link(text, at(path));
        const std::string sharedFolder = entries(at("shared"));
        const QString path = at(c.links.front().first);

        EXPECT_EQ(writeRefusal(path), refusalOf(path));

        EXPECT_EQ(bytesOf(at("shared/configs/pump.ini")), kOldContents);
        for (const auto& [linkPath, text] : c.links)
            EXPECT_EQ(linkText(at(linkPath)), text.toStdString()) << linkPath.toStdString();
        EXPECT_EQ(entries(at("program")), "cfg.ini");
        EXPECT_EQ(entries(at("shared")), sharedFolder);
        EXPECT_EQ(entries(at("shared/configs")), "pump.ini");

        for (const auto& [linkPath, text] : c.links)
            QFile::remove(at(linkPath));
    }
}

} // namespace
