// Where cfg.ini lives: the rule as a table of the machines it meets, the take-over into the
// user's configuration folder, and the facts read from this machine. Nothing here touches
// the real home folder: the rule gets its facts as inputs, the rest runs in temporary folders.

#include "config/config_location.h"
#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Splits the question of where cfg.ini lies into three steps and tests each alone. The table feeds
// invented facts to chooseConfigPlace and compares every field of its answer; the fixture skips
// that choice and hands a ready ConfigPlace to prepareConfigPlace, then looks at folders and bytes
// on disk. The last two tests read the facts of the running process and set the path that the rest
// of the program asks for. Both change state that outlives them, an environment variable or the
// stored path, and so set it again before they end.
struct RuleCase {
    const char* name;
    ConfigPlaceFacts facts;
    ConfigPlace expected;
};

// The run command's layout: the program in build/, a folder it may write.
ConfigPlaceFacts machine() {
    // The option stays unset here, so a case without one goes through the folder rules. The XDG
    // folder is deliberately not .config, so an expected path shows which of the two was used.
    ConfigPlaceFacts facts;
    facts.executableDirectory = QStringLiteral("/src/vantrel/build");
    facts.executableDirectoryWritable = true;
    facts.besideExecutableExists = false;
    facts.xdgConfigHome = QStringLiteral("/home/eng/.xdg");
    facts.homeDirectory = QStringLiteral("/home/eng");
    facts.userFileExists = false;
    return facts;
}

// Each case starts from a fresh machine() and names only what differs, so no case can leak into
// another. A template, because the cases pass lambdas.
template <typename Change> ConfigPlaceFacts machineWith(Change change) {
    ConfigPlaceFacts facts = machine();
    change(facts);
    return facts;
}

// Spelled out by hand from the folders in machine(): change a folder there and these two must
// follow.
const QString kBeside = QStringLiteral("/src/vantrel/build/cfg.ini");
const QString kUser = QStringLiteral("/home/eng/.xdg/vantrel/cfg.ini");

class ConfigPlaceRule : public testing::TestWithParam<RuleCase> {};

// Three separate checks, so a failure tells whether the path, the folder flag or the take-over
// source is wrong.
TEST_P(ConfigPlaceRule, ChoosesTheFileAndTheTakeOver) {
    const RuleCase& c = GetParam();
    const ConfigPlace place = chooseConfigPlace(c.facts);
    EXPECT_EQ(place.path, c.expected.path);
    EXPECT_EQ(place.userFolder, c.expected.userFolder);
    EXPECT_EQ(place.takeOverFrom, c.expected.takeOverFrom);
}

// The expected braces hold path, userFolder and takeOverFrom in that order; an empty last one
// means nothing is copied. The lambda at the end turns each name into part of the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigPlaceRule,
    testing::Values(
        RuleCase{"OptionWins",
                 machineWith([](auto& f) {
                     // The option wins even with both files present, and since it is not the
                     // user's own path, userFolder stays false.
                     f.option = QStringLiteral("/media/usb/site-7.ini");
                     f.besideExecutableExists = true;
                     f.userFileExists = true;
                 }),
                 {QStringLiteral("/media/usb/site-7.ini"), false, {}}},
        RuleCase{"OptionPathIsCleaned",
                 machineWith([](auto& f) { f.option = QStringLiteral("/media/usb/./x/../a.ini"); }),
                 {QStringLiteral("/media/usb/a.ini"), false, {}}},
        // A file of the engineer's own never takes over the one beside the program.
        RuleCase{"OptionElsewhereTakesNothingOver",
                 machineWith([](auto& f) {
                     f.option = QStringLiteral("/media/usb/new.ini");
                     f.besideExecutableExists = true;
                 }),
                 {QStringLiteral("/media/usb/new.ini"), false, {}}},
        RuleCase{"WritableFolder", machine(), {kBeside, false, {}}},
        RuleCase{"ExistingFileInAReadOnlyFolder",
                 machineWith([](auto& f) {
                     // An existing file outweighs the missing write permission: the program stays
                     // with it instead of starting an empty one elsewhere.
                     f.executableDirectoryWritable = false;
                     f.besideExecutableExists = true;
                 }),
                 {kBeside, false, {}}},
        RuleCase{"ReadOnlyFolderWithoutFile",
                 machineWith([](auto& f) { f.executableDirectoryWritable = false; }),
                 {kUser, true, {}}},
        RuleCase{"ReadOnlyFolderWithoutFileUserFileThere",
                 machineWith([](auto& f) {
                     // With nothing beside the program, a user file that is already there changes
                     // nothing in the answer.
                     f.executableDirectoryWritable = false;
                     f.userFileExists = true;
                 }),
                 {kUser, true, {}}},
        RuleCase{"XdgUnsetMeansDotConfig",
                 machineWith([](auto& f) {
                     // The read-only folder is what sends the rule to the user's folder at all; in
                     // a writable one the XDG value would not matter.
                     f.executableDirectoryWritable = false;
                     f.xdgConfigHome.clear();
                 }),
                 {QStringLiteral("/home/eng/.config/vantrel/cfg.ini"), true, {}}},
        RuleCase{"RelativeXdgIsIgnored",
                 machineWith([](auto& f) {
                     f.executableDirectoryWritable = false;
                     // A relative value would depend on the folder the program is started from, so
                     // it counts as unset.
                     f.xdgConfigHome = QStringLiteral("xdg");
                 }),
                 {QStringLiteral("/home/eng/.config/vantrel/cfg.ini"), true, {}}},
        // The run command names the user's file; its first start takes build/cfg.ini over.
        RuleCase{"TakeOverFromBuild",
                 machineWith([](auto& f) {
                     // The option equals the user's path exactly, and that turns userFolder on
                     // although the program's own folder is writable.
                     f.option = kUser;
                     f.besideExecutableExists = true;
                 }),
                 {kUser, true, kBeside}},
        RuleCase{"NoTakeOverOverAnExistingUserFile",
                 machineWith([](auto& f) {
                     f.option = kUser;
                     f.besideExecutableExists = true;
                     f.userFileExists = true;
                 }),
                 {kUser, true, {}}},
        RuleCase{
            "NothingToTakeOver", machineWith([](auto& f) { f.option = kUser; }), {kUser, true, {}}},
        RuleCase{"ProgramInsideTheUserFolder",
                 machineWith([](auto& f) {
                     // Both paths now name one file, while userFileExists is still false from
                     // machine(). Only comparing the paths can keep the file from being taken over
                     // from itself.
                     f.option = kUser;
                     f.executableDirectory = QStringLiteral("/home/eng/.xdg/vantrel");
                     f.besideExecutableExists = true;
                 }),
                 {kUser, true, {}}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Compared byte for byte, so a copy that altered the CRLF line ends would show.
const QByteArray kOldConfigurations = "[SITE_7]\r\nCMD_1=01.03.00.00.00.01.|\r\n";

class ConfigPlacePreparation : public testing::Test {
protected:
    // Only build/ is made; the "xdg" folder is left missing so that the tests can see who creates
    // it. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        build = dir.filePath(QStringLiteral("build"));
        user = dir.filePath(QStringLiteral("xdg/vantrel/cfg.ini"));
        ASSERT_TRUE(QDir().mkpath(build));
        ASSERT_TRUE(writeFileBytes(build + QStringLiteral("/cfg.ini"), kOldConfigurations));
    }

    QTemporaryDir dir;
    QString build;
    QString user;
};

TEST_F(ConfigPlacePreparation, TakeOverCopiesAndLeavesTheOldFile) {
    // An empty answer means success; otherwise it is the text of the trouble.
    const QString trouble = prepareConfigPlace({user, true, build + QStringLiteral("/cfg.ini")});
    EXPECT_EQ(trouble, QString());
    EXPECT_EQ(fileBytes(user), kOldConfigurations);
    // The take-over is a copy, not a move: the old place keeps its file.
    EXPECT_EQ(fileBytes(build + QStringLiteral("/cfg.ini")), kOldConfigurations);
}

// The user's file came into being after the rule looked (a second program started at the
// same moment): it is kept as it is.
TEST_F(ConfigPlacePreparation, NeverOverwritesTheUserFile) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(user).absolutePath()));
    const QByteArray mine = "[MINE]\r\nCMD_1=01.06.00.01.00.01.|\r\n";
    ASSERT_TRUE(writeFileBytes(user, mine));
    // The place still asks for a take-over, as a decision made a moment too early would. Finding
    // the target there is no trouble, and nothing is copied.
    EXPECT_EQ(prepareConfigPlace({user, true, build + QStringLiteral("/cfg.ini")}), QString());
    EXPECT_EQ(fileBytes(user), mine);
    EXPECT_EQ(fileBytes(build + QStringLiteral("/cfg.ini")), kOldConfigurations);
}

TEST_F(ConfigPlacePreparation, MakesTheUserFolderWithoutAFile) {
    EXPECT_EQ(prepareConfigPlace({user, true, {}}), QString());
    // The folder is made but no empty cfg.ini is put in it.
    EXPECT_TRUE(QFileInfo(QFileInfo(user).absolutePath()).isDir());
    EXPECT_FALSE(QFileInfo::exists(user));
}

// Only the user's own folder is made: a mistyped --cfg folder is not.
TEST_F(ConfigPlacePreparation, LeavesOtherFoldersAlone) {
    const QString elsewhere = dir.filePath(QStringLiteral("typo/cfg.ini"));
    // No trouble is reported at this step although the folder is missing, because userFolder is
    // false.
    EXPECT_EQ(prepareConfigPlace({elsewhere, false, {}}), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typo"))));
}

// A plain file in the way stops root too, which a permission bit would not.
TEST_F(ConfigPlacePreparation, FolderThatCannotBeMadeIsReported) {
    // A file stands where the folder "xdg" should be.
    ASSERT_TRUE(writeFileBytes(dir.filePath(QStringLiteral("xdg")), "not a folder"));
    const QString trouble = prepareConfigPlace({user, true, build + QStringLiteral("/cfg.ini")});
    EXPECT_TRUE(trouble.contains(QStringLiteral("cannot make the folder")))
        << trouble.toStdString();
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("xdg"))), QByteArray("not a folder"));
    // The failed take-over leaves both the blocking file and the old configuration as they were.
    EXPECT_EQ(fileBytes(build + QStringLiteral("/cfg.ini")), kOldConfigurations);
}

// The facts of the running test program, with the user's folder moved into a temporary one.
TEST(ConfigPlaceFactsOfThisMachine, ReadTheEnvironment) {
    QTemporaryDir xdg;
    ASSERT_TRUE(xdg.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Set before the facts are read, with a user file already in place, so that userFileExists has
    // something to find.
    qputenv("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(xdg.filePath(QStringLiteral("vantrel"))));
    ASSERT_TRUE(
        writeFileBytes(xdg.filePath(QStringLiteral("vantrel/cfg.ini")), kOldConfigurations));

    const ConfigPlaceFacts facts = configPlaceFacts(QStringLiteral("relative.ini"));
    // A relative option is resolved against the current folder.
    EXPECT_EQ(facts.option, QDir::current().absoluteFilePath(QStringLiteral("relative.ini")));
    EXPECT_EQ(facts.xdgConfigHome, xdg.path());
    EXPECT_TRUE(facts.userFileExists);
    // The expected folder comes from the Linux link to the running program, found independently of
    // the code under test.
    const QString self =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    EXPECT_EQ(facts.executableDirectory, self);
    // A cfg.ini may or may not lie beside the test program, so the check compares with the disk
    // instead of a fixed answer.
    EXPECT_EQ(facts.besideExecutableExists, QFileInfo::exists(self + QStringLiteral("/cfg.ini")));
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(ConfigFilePath, TestsFolderThenStartChoice) {
    setConfigFilePath(QStringLiteral("/media/usb/site-7.ini"));
    EXPECT_EQ(configFilePath(), QStringLiteral("/media/usb/site-7.ini"));
    // Set while the start choice is still in place: the tests' folder is the one answered, with
    // cfg.ini added to it.
    setConfigDirectoryForTests(QStringLiteral("/tmp/test-folder"));
    EXPECT_EQ(configFilePath(), QStringLiteral("/tmp/test-folder/cfg.ini"));
    // Both settings outlive the test, so both are emptied for the tests that follow.
    setConfigDirectoryForTests(QString());
    setConfigFilePath(QString());
}

} // namespace
