// cfg.ini shared by several writers, through the logic the window and vantrelctl call: whole
// configurations from processes that save at once, from writers killed at any moment, a
// writer held up by the lock, the leftovers of killed writers, and a file above the limit.
// The same through the real programs is in tests/ctl/cfg_sharing_test.cpp and
// tests/config/form_sharing_test.cpp.

#include "config/configurations.h"
#include "config/profile_file.h"
#include "file_bytes.h"
#include "shared_cfg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Nine texts that tell the configuration and its version apart.
RowTexts texts(const QString& tag) {
    RowTexts rows;
    for (int row = 1; row <= 9; ++row)
        rows.at(std::size_t(row - 1)) = QStringLiteral("0%1.33.%2|").arg(row).arg(tag);
    return rows;
}

std::string shown(const QStringList& texts) {
    return texts.join(QStringLiteral(", ")).toStdString();
}

// The tag of each value of a section as texts() writes it ("0r.33.TAG|"); the empty text where
// a value is not of that form.
QStringList tagsOf(const SectionLines& section) {
    QStringList tags;
    for (const QString& value : section.values)
        tags << (value.startsWith(QLatin1Char('0')) && value.endsWith(QLatin1Char('|'))
                     ? value.mid(6, value.size() - 7)
                     : QString());
    return tags;
}

// Runs a step in a child process; the child's exit status (0 when the step ran through).
pid_t startChild(const std::function<void()>& step) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            step();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    return child;
}

int exitStatusOf(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SharingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("cfg.ini")); }
};

// Four processes save 50 configurations of their own each into one file at the same time,
// ten times over: every one of the 200 is there, once, with its nine texts.
TEST_F(SharingTest, FourProcessesSavingAtOnceLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kSaves = 50;
    const QTemporaryDir folder(manySavesFolder());
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cfg.ini"));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        QFile::remove(path);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            children.push_back(startChild([&, p] {
                ProfileFile file(path);
                for (int i = 0; i < kSaves; ++i) {
                    const QString name = QStringLiteral("P%1-%2").arg(p).arg(i);
                    writeConfigurationTexts(file, name, texts(name));
                }
            }));
        }
        for (const pid_t child : children)
            ASSERT_EQ(exitStatusOf(child), 0);

        const QByteArray bytes = fileBytes(path);
        EXPECT_EQ(shown(cutConfigurations(bytes)), "");
        QStringList names = configurationNames(bytes);
        ASSERT_EQ(names.size(), kProcesses * kSaves);
        const ProfileFile file(path);
        for (const QString& name : names)
            ASSERT_EQ(readConfigurationTexts(file, name), texts(name)) << name.toStdString();
        EXPECT_EQ(replacementFiles(path), QStringList());
    }
}

// A writer killed with SIGKILL at random moments, 200 times, while it replaces an existing
// configuration and creates new ones: every configuration in the file is the old one or the
// new one with all nine keys, and the next save leaves no unfinished new file behind.
TEST_F(SharingTest, KilledWriterLeavesOldOrNewConfigurations) {
    ProfileFile file(path());
    writeConfigurationTexts(file, "KEPT", texts("0"));
    std::mt19937 random(4242);
    int cutShort = 0; // kills that left an unfinished new file: they fell inside a save
    for (int kill = 1; kill <= 200; ++kill) {
        SCOPED_TRACE(kill);
        const QString tag = QString::number(kill);
        const pid_t child = startChild([&] {
            ProfileFile writer(path());
            for (int i = 0;; ++i) {
                writeConfigurationTexts(writer, "KEPT", texts(tag));
                writeConfigurationTexts(writer, QStringLiteral("NEW-%1-%2").arg(tag).arg(i),
                                        texts(tag));
            }
        });
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        ASSERT_EQ(exitStatusOf(child), 128 + SIGKILL);

        const QByteArray bytes = fileBytes(path());
        ASSERT_EQ(shown(cutConfigurations(bytes)), "");
        for (const SectionLines& section : sectionLines(bytes)) {
            const QStringList tags = tagsOf(section);
            ASSERT_EQ(shown(tags), shown(QStringList(9, tags.front())))
                << section.name.toStdString();
            ASSERT_LE(tags.front().toInt(), kill) << section.name.toStdString();
        }
        ASSERT_TRUE(configurationNames(bytes).contains("KEPT"));
        if (!replacementFiles(path()).isEmpty())
            ++cutShort;

        // The next save removes what the killed one left.
        writeConfigurationTexts(file, "AFTER", texts(tag));
        ASSERT_EQ(shown(replacementFiles(path())), "");
    }
    EXPECT_GT(cutShort, 0) << "no kill fell inside a save";
}

// A writer that cannot get the lock within kLockWaitMs says so and writes nothing; reading
// goes on meanwhile; with the lock free again the same save succeeds.
TEST_F(SharingTest, WriterHeldUpByTheLockWritesNothing) {
    ProfileFile file(path());
    writeConfigurationTexts(file, "A", texts("A"));
    const QByteArray before = fileBytes(path());
    {
        const HeldWriterLock other(path());
        ASSERT_TRUE(other.held());
        EXPECT_EQ(file.readSections(), QStringList{"A"});
        try {
            writeConfigurationTexts(file, "B", texts("B"));
            ADD_FAILURE() << "written under another writer's lock";
        } catch (const ConfigFileRefused& refused) {
            EXPECT_EQ(refused.reason(), ConfigFileRefused::Reason::Busy);
            EXPECT_EQ(refused.message(),
                      QStringLiteral("Unable to write to %1\n").arg(path()) +
                          QString::fromUtf8("Файл занят: другая программа записывает в него "
                                            "дольше 5 с. Ничего не записано, повторите попытку."));
        }
        EXPECT_EQ(fileBytes(path()), before);
        EXPECT_EQ(replacementFiles(path()), QStringList());
    }
    writeConfigurationTexts(file, "B", texts("B"));
    EXPECT_EQ(readConfigurationTexts(file, "B"), texts("B"));
}

// Only the unfinished new files of this program, of the file being written and older than the
// lock, are removed.
TEST_F(SharingTest, NextWriterRemovesOnlyLeftoversOfKilledWriters) {
    struct Leftover {
        const char* name;
        int ageSeconds; // negative: made after the writer got the lock (a clock ahead)
        bool removed;
    };
    const Leftover leftovers[] = {
        {"cfg.ini.vantrel-tmp-Ab3dE9", 60, true},
        {"cfg.ini.vantrel-tmp-000000", 1, true},
        {"cfg.ini.vantrel-tmp-Ab3dE9x", 60, false}, // not of the program's naming
        {"cfg.ini.vantrel-tmp-Ab-dE9", 60, false},
        {"cfg.ini.backup", 60, false},
        {"cfg.ini.ABCDEF", 60, false},
        {"other.ini.vantrel-tmp-Ab3dE9", 60, false}, // another file's
        {"cfg.ini.vantrel-tmp-Zz9Yy8", -60, false},  // not older than the lock
    };
    for (const Leftover& leftover : leftovers) {
        const QString file = dir.filePath(QLatin1String(leftover.name));
        ASSERT_TRUE(writeFileBytes(file, "[HALF]\r\nCMD_1=x\r\n"));
        const timespec when[2] = {{::time(nullptr) - leftover.ageSeconds, 0},
                                  {::time(nullptr) - leftover.ageSeconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), when, 0), 0);
    }
    ProfileFile file(path());
    writeConfigurationTexts(file, "A", texts("A"));
    for (const Leftover& leftover : leftovers)
        EXPECT_EQ(QFile::exists(dir.filePath(QLatin1String(leftover.name))), !leftover.removed)
            << leftover.name;
    EXPECT_EQ(readConfigurationTexts(file, "A"), texts("A"));
}

// Above the limit a file is refused by every read and write after one look at its size: no
// memory for its bytes, and its bytes unchanged. At the limit it is read. The file is sparse,
// so that it takes no room on the disk.
TEST_F(SharingTest, FileAboveTheLimitIsNeitherReadNorWritten) {
    const QByteArray head = "[A]\r\nCMD_1=01.33|\r\n";
    ASSERT_TRUE(writeFileBytes(path(), head));
    ASSERT_TRUE(QFile::resize(path(), ProfileFile::kMaxBytes + 1));
    const struct stat before = [&] {
        struct stat status {};
        ::stat(QFile::encodeName(path()).constData(), &status);
        return status;
    }();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long memoryBeforeKb = usage.ru_maxrss;

    ProfileFile file(path());
    const std::function<void()> operations[] = {
        [&] { file.readSections(); },
        [&] { file.readString("A", "CMD_1", " "); },
        [&] { readConfigurationTexts(file, "A"); },
        [&] { file.writeString("A", "CMD_1", "x"); },
        [&] { writeConfigurationTexts(file, "B", texts("B")); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "the file was read";
        } catch (const ConfigFileRefused& refused) {
            EXPECT_EQ(refused.reason(), ConfigFileRefused::Reason::TooLarge);
            EXPECT_EQ(refused.size(), ProfileFile::kMaxBytes + 1);
            EXPECT_TRUE(refused.message().contains(QString::fromUtf8("больше 256 МБ")))
                << refused.message().toStdString();
        }
    }
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss - memoryBeforeKb, 32 * 1024);
    struct stat after {};
    ::stat(QFile::encodeName(path()).constData(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QFile read(path());
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.read(head.size()), head);
    EXPECT_EQ(replacementFiles(path()), QStringList());

    ASSERT_TRUE(QFile::resize(path(), ProfileFile::kMaxBytes));
    EXPECT_EQ(file.readString("A", "CMD_1", " "), QStringLiteral("01.33|"));
}

} // namespace
