// `cmake --install` into a temporary prefix: the files a user gets, and the installed
// configurator starting and finding its cfg.ini by the rule, offscreen, on a pseudo-terminal.

#include "file_bytes.h"
#include "pty_peer.h"
#include "window_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The files opened in some folders, by their paths, as the kernel reports them.
class OpenedFiles {
public:
    explicit OpenedFiles(const QStringList& folders) : m_fd(::inotify_init1(IN_NONBLOCK)) {
        for (const QString& folder : folders)
            m_folders.insert(
                ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN), folder);
    }
    ~OpenedFiles() { ::close(m_fd); }

    QSet<QString> taken() {
        QSet<QString> opened;
        alignas(inotify_event) char buffer[8192];
        ssize_t length;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    opened.insert(m_folders.value(event->wd) + u'/' +
                                  QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int m_fd;
    QHash<int, QString> m_folders;
};

const QByteArray kSiteConfigurations = "[SITE_7]\r\nCMD_1=01.03.00.00.00.01.|\r\n";
const QByteArray kUserConfigurations = "[USER]\r\nCMD_1=01.06.00.01.00.01.|\r\n";

} // namespace

class InstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;
    QTemporaryDir home;
    QString bin;
    QString userFolder;

    // Starts the installed configurator with a home of its own, waits until it asks the
    // board on the pseudo-terminal for its version, and ends it.
    void startInstalled(const QStringList& arguments) {
        PtyPeer peer;
        peer.setResponder([](const QByteArray&) { return fullVersionReply("Vantrel SIM v1.0|"); });
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.start(bin + QStringLiteral("/vantrel-configurator"),
                      arguments + QStringList{"--port", peer.slavePath()});
        QVERIFY(program.waitForStarted());
        const bool started = peer.waitForRequests(1, 15000);
        program.kill();
        program.waitForFinished();
        QVERIFY2(started, program.readAllStandardError().constData());
        QCOMPARE(peer.requests().value(0), QByteArray("TC"));
    }

private slots:
    void initTestCase() {
        QVERIFY(prefix.isValid());
        QVERIFY(home.isValid());
        bin = prefix.filePath(QStringLiteral("bin"));
        userFolder = home.filePath(QStringLiteral("config/vantrel"));
        QProcess install;
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {"--install", QStringLiteral(BUILD_DIR), "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void installsTheProgramsTheEntryTheIconTheManPagesAndTheCompletion() {
        const QStringList expected{"bin/vantrel-configurator",
                                   "bin/vantrel-board-sim",
                                   "bin/vantrelctl",
                                   "share/applications/vantrel-configurator.desktop",
                                   "share/icons/hicolor/scalable/apps/vantrel-configurator.svg",
                                   "share/man/man1/vantrelctl.1",
                                   "share/man/man1/vantrel-board-sim.1",
                                   "share/man/man1/vantrel-configurator.1",
                                   "share/bash-completion/completions/vantrelctl"};
        for (const QString& file : expected) {
            const QFileInfo installed(prefix.filePath(file));
            QVERIFY2(installed.isFile(), qPrintable(file));
            if (file.startsWith(QLatin1String("bin/")))
                QVERIFY2(installed.isExecutable(), qPrintable(file));
        }
        const QByteArray entry = fileBytes(
            prefix.filePath(QStringLiteral("share/applications/vantrel-configurator.desktop")));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=vantrel-configurator\n"));
        QVERIFY(entry.contains("\nIcon=vantrel-configurator\n"));
        // The pages as the build made them, with the program's version; the completion for
        // the name bash-completion loads it by.
        const QByteArray page =
            fileBytes(prefix.filePath(QStringLiteral("share/man/man1/vantrelctl.1")));
        QVERIFY(page.contains("\"vantrelctl " VANTREL_VERSION "\""));
        QVERIFY(!page.contains("\n@"));
        QVERIFY(fileBytes(
                    prefix.filePath(QStringLiteral("share/bash-completion/completions/vantrelctl")))
                    .contains("\ncomplete -F _vantrelctl vantrelctl\n"));
    }

    // In a folder it may write, the installed program keeps its cfg.ini beside itself, and
    // does not look at the user's.
    void findsCfgIniBesideItself() {
        QVERIFY(QDir().mkpath(userFolder));
        QVERIFY(writeFileBytes(bin + QStringLiteral("/cfg.ini"), kSiteConfigurations));
        QVERIFY(writeFileBytes(userFolder + QStringLiteral("/cfg.ini"), kUserConfigurations));
        OpenedFiles opened({bin, userFolder});
        startInstalled({});
        const QSet<QString> taken = opened.taken();
        QVERIFY(taken.contains(bin + QStringLiteral("/cfg.ini")));
        QVERIFY(!taken.contains(userFolder + QStringLiteral("/cfg.ini")));
        QVERIFY(QFile::remove(userFolder + QStringLiteral("/cfg.ini")));
    }

    // The run command's way: --cfg names the user's cfg.ini; the first start takes the one
    // beside the program over and leaves it in place; the next start keeps the user's file.
    void runCommandTakesTheOldFileOver() {
        const QString user = userFolder + QStringLiteral("/cfg.ini");
        QVERIFY(QDir(userFolder).removeRecursively());
        QVERIFY(writeFileBytes(bin + QStringLiteral("/cfg.ini"), kSiteConfigurations));

        startInstalled({"--cfg", user});
        QCOMPARE(fileBytes(user), kSiteConfigurations);
        QCOMPARE(fileBytes(bin + QStringLiteral("/cfg.ini")), kSiteConfigurations);

        QVERIFY(writeFileBytes(user, kUserConfigurations));
        OpenedFiles opened({bin, userFolder});
        startInstalled({"--cfg", user});
        QCOMPARE(fileBytes(user), kUserConfigurations);
        const QSet<QString> taken = opened.taken();
        QVERIFY(taken.contains(user));
        QVERIFY(!taken.contains(bin + QStringLiteral("/cfg.ini")));
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "install_test.moc"
