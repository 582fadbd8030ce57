/*
 * Settles which cfg.ini the program uses and gets its place ready. configPlaceFacts reads the
 * surroundings, chooseConfigPlace decides from those facts alone without touching the disk, and
 * prepareConfigPlace then makes the folder and does the copying. configFilePath answers from two
 * remembered settings, or works the path out when neither is set.
 */
#include "config/config_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFileName = QStringLiteral("cfg.ini");

QString& directoryForTests() {
    static QString directory;
    return directory;
}

QString& pathChosenAtStart() {
    static QString path;
    return path;
}

} // namespace

// An XDG_CONFIG_HOME that is empty or relative is passed over for .config in the home directory.
// The result is cleaned so that chooseConfigPlace can compare paths as plain text.
QString userConfigFile(const QString& xdgConfigHome, const QString& homeDirectory) {
    const QString base = QDir::isAbsolutePath(xdgConfigHome)
                             ? xdgConfigHome
                             : QDir(homeDirectory).filePath(QStringLiteral(".config"));
    return QDir::cleanPath(base + QStringLiteral("/vantrel/") + kFileName);
}

ConfigPlace chooseConfigPlace(const ConfigPlaceFacts& facts) {
    const QString userFile = userConfigFile(facts.xdgConfigHome, facts.homeDirectory);
    const QString besideFile = QDir::cleanPath(facts.executableDirectory + u'/' + kFileName);
    ConfigPlace place;
    if (!facts.option.isEmpty())
        place.path = QDir::cleanPath(facts.option);
    else if (facts.executableDirectoryWritable || facts.besideExecutableExists)
        place.path = besideFile;
    else
        place.path = userFile;
    // Goes by the path and not by the branch taken, so an option that names the user's own file
    // counts as the user folder too.
    place.userFolder = place.path == userFile;
    if (place.userFolder && !facts.userFileExists && facts.besideExecutableExists &&
        besideFile != userFile)
        place.takeOverFrom = besideFile;
    return place;
}

ConfigPlaceFacts configPlaceFacts(const QString& option) {
    ConfigPlaceFacts facts;
    // Made absolute against the current directory of this moment; an empty option stays empty,
    // which chooseConfigPlace reads as none given.
    if (!option.isEmpty())
        facts.option = QFileInfo(option).absoluteFilePath();
    facts.executableDirectory = runningExecutableDirectory();
    facts.executableDirectoryWritable = QFileInfo(facts.executableDirectory).isWritable();
    facts.besideExecutableExists =
        QFileInfo::exists(QDir(facts.executableDirectory).filePath(kFileName));
    facts.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    facts.homeDirectory = QDir::homePath();
    facts.userFileExists =
        QFileInfo::exists(userConfigFile(facts.xdgConfigHome, facts.homeDirectory));
    return facts;
}

// Returns an empty text on success and the error in words otherwise. A place outside the user
// folder is left alone, so its folder is not created here.
QString prepareConfigPlace(const ConfigPlace& place) {
    if (!place.userFolder)
        return QString();
    const QString folder = QFileInfo(place.path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    if (place.takeOverFrom.isEmpty() || QFileInfo::exists(place.path))
        return QString();
    // QFile::copy never replaces an existing file: one that appeared meanwhile is kept.
    QFile source(place.takeOverFrom);
    if (!source.copy(place.path) && !QFileInfo::exists(place.path))
        return QStringLiteral("cannot copy %1 to %2: %3")
            .arg(place.takeOverFrom, place.path, source.errorString());
    return QString();
}

// applicationDirPath needs the application object; before that exists, the Linux link
// /proc/self/exe leads to the running binary.
QString runningExecutableDirectory() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// The test directory wins over the path set at start, and an empty text in either means not set.
// The fallback is not remembered: each call gathers the facts again, so its answer can change as
// files appear.
QString configFilePath() {
    if (const QString& forTests = directoryForTests(); !forTests.isEmpty())
        return QDir(forTests).filePath(kFileName);
    if (const QString& chosen = pathChosenAtStart(); !chosen.isEmpty())
        return chosen;
    return chooseConfigPlace(configPlaceFacts(QString())).path;
}

void setConfigFilePath(const QString& path) {
    pathChosenAtStart() = path;
}

void setConfigDirectoryForTests(const QString& directory) {
    directoryForTests() = directory;
}
