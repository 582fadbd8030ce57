// vantrelctl and cfg.ini shared with other writers, and its bounded inputs: the real
// executable saving from simulated boards while three more save into the same file, held up
// by the writers' lock, stopped while it waits, on a disk that fills up part-way, and given
// a --from or a cfg.ini it must not read whole.

#include "config/profile_file.h"
#include "ctl/ctl_input.h"
#include "ctl/ctl_options.h"
#include "file_bytes.h"
#include "shared_cfg.h"
#include "simulated_board_process.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

extern char** environ;

namespace {

// How a run of vantrelctl ended, and the most memory it took.
struct Finished {
    int code = -1; // -1: killed or not finished
    QString err;
    long peakKb = 0;
};

// Runs vantrelctl to its end with standard input from /dev/null and gives its exit status,
// its messages and its peak memory (which QProcess cannot tell). Killed after timeoutMs.
Finished runCtl(const QStringList& arguments, const QString& errFile, int timeoutMs = 30000) {
    std::vector<QByteArray> words{QByteArrayLiteral(VANTRELCTL_PATH)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errPath = QFile::encodeName(errFile);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    Finished finished;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return finished;
    int status = 0;
    rusage usage{};
    QElapsedTimer clock;
    clock.start();
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (clock.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        QThread::msleep(5);
    }
    finished.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.err = QString::fromUtf8(fileBytes(errFile, QByteArray()));
    finished.peakKb = usage.ru_maxrss;
    return finished;
}

// A process of vantrelctl or of the shell, run to its end.
int exitCodeOf(QProcess& process, int timeoutMs = 300000) {
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Nine commands that tell a board apart: "0r.06.00.0B|" for row r of board B.
QStringList boardCommands(int board) {
    QStringList commands;
    for (int row = 1; row <= 9; ++row)
        commands << QStringLiteral("0%1.06.00.0%2|").arg(row).arg(board);
    return commands;
}

// Whether a process has a file open, as the system shows it.
bool holdsOpen(qint64 pid, const QString& path) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == path)
            return true;
    }
    return false;
}

} // namespace

class CfgSharingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString cfg;
    QString errFile;

    // A board at full speed with nothing announced and no telemetry.
    static QStringList quickBoard() { return {"--no-link", "--no-pacing", "--telemetry-ms", "0"}; }

    static QStringList save(const QString& port, const QString& name, const QString& cfgPath) {
        return {"read", "-p", port, "--reply-gap", "5", "--save", name, "--cfg", cfgPath};
    }

    // The commands of board `index` given to it, so that each board's configurations differ.
    bool giveCommands(const SimulatedBoardProcess& board, int index) {
        const QString from = dir.filePath(QStringLiteral("board%1.txt").arg(index));
        if (!writeFileBytes(from, boardCommands(index).join(QLatin1Char('\n')).toUtf8() + '\n'))
            return false;
        return runCtl({"write", "-p", board.portName(), "--from", from}, errFile).code ==
               ExitCode::kDone;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        cfg = dir.filePath(QStringLiteral("cfg.ini"));
        errFile = dir.filePath(QStringLiteral("err.txt"));
    }

    void init() { QFile::remove(cfg); }

    // Four vantrelctl processes, each saving 50 configurations of its own from its own board
    // into one cfg.ini at the same time, ten times over: all 200 are there, once each, with the
    // nine commands of their board. The sanitizer run, which looks for faults of memory, runs
    // it twice: each of its 2,000 starts of vantrelctl takes several times as long there.
    void fourProcessesSavingAtOnceLoseNothing() {
        constexpr int kProcesses = 4;
        constexpr int kSaves = 50;
#ifdef __SANITIZE_ADDRESS__
        constexpr int kRuns = 2;
#else
        constexpr int kRuns = 10;
#endif
        // Two runs at a time, each on a file and boards of its own: a start of vantrelctl
        // mostly waits, so two runs take little longer than one.
        constexpr int kAtATime = 2;
        std::vector<std::unique_ptr<SimulatedBoardProcess>> boards;
        for (int b = 0; b < kAtATime * kProcesses; ++b) {
            boards.push_back(std::make_unique<SimulatedBoardProcess>(quickBoard()));
            QVERIFY(!boards.back()->portName().isEmpty());
            QVERIFY(giveCommands(*boards.back(), b % kProcesses));
        }
        const QTemporaryDir folder(manySavesFolder());
        QVERIFY(folder.isValid());
        for (int first = 0; first < kRuns; first += kAtATime) {
            std::vector<std::unique_ptr<QProcess>> savers;
            for (int b = 0; b < kAtATime * kProcesses; ++b) {
                const QString runCfg =
                    folder.filePath(QStringLiteral("run%1.ini").arg(first + b / kProcesses));
                // One save after the other, as a script does.
                const QString script =
                    QStringLiteral("for i in $(seq 0 %1); do \"$0\" read -p \"$1\" --reply-gap 1 "
                                   "--cfg \"$2\" --save P%2-$i >/dev/null || exit $?; done")
                        .arg(kSaves - 1)
                        .arg(b % kProcesses);
                savers.push_back(std::make_unique<QProcess>());
                savers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                savers.back()->start(QStringLiteral("/bin/sh"),
                                     {"-c", script, QStringLiteral(VANTRELCTL_PATH),
                                      boards[std::size_t(b)]->portName(), runCfg});
            }
            for (auto& saver : savers)
                QCOMPARE(exitCodeOf(*saver), 0);

            for (int run = first; run < first + kAtATime; ++run) {
                const QString runCfg = folder.filePath(QStringLiteral("run%1.ini").arg(run));
                const QByteArray bytes = fileBytes(runCfg);
                QCOMPARE(cutConfigurations(bytes), QStringList());
                const QList<SectionLines> sections = sectionLines(bytes);
                QCOMPARE(sections.size(), kProcesses * kSaves);
                for (const SectionLines& section : sections) {
                    const int board = section.name.mid(1, 1).toInt();
                    QVERIFY2(section.values == inKeyOrder(boardCommands(board)),
                             qPrintable(section.name + ": " + section.values.join(',')));
                }
                QCOMPARE(replacementFiles(runCfg), QStringList());
            }
        }
    }

    // Another writer holds the lock: vantrelctl waits, says so, exits 1 and writes nothing.
    void heldLockWritesNothing() {
        SimulatedBoardProcess board(quickBoard());
        QVERIFY(writeFileBytes(cfg, "[KEPT]\r\nCMD_1=x\r\n"));
        const QByteArray before = fileBytes(cfg);
        const HeldWriterLock other(cfg);
        QVERIFY(other.held());
        const Finished run = runCtl(save(board.portName(), "NEW", cfg), errFile);
        QCOMPARE(run.code, ExitCode::kFailure);
        QCOMPARE(run.err, QStringLiteral("vantrelctl: %1 is locked by another program, which has "
                                         "been writing it for more than 5 s: nothing written; "
                                         "try again\n")
                              .arg(cfg));
        QCOMPARE(fileBytes(cfg), before);
        QCOMPARE(replacementFiles(cfg), QStringList());
    }

    // SIGTERM or Ctrl+C while vantrelctl waits for the lock ends it at once: exit 130, not the
    // refusal at the end of the wait, and nothing written.
    void stopSignalEndsTheWaitAtOnce_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalEndsTheWaitAtOnce() {
        QFETCH(int, signal);
        SimulatedBoardProcess board(quickBoard());
        QVERIFY(writeFileBytes(cfg, "[KEPT]\r\nCMD_1=x\r\n"));
        const QByteArray before = fileBytes(cfg);
        const HeldWriterLock other(cfg);
        QProcess ctl;
        ctl.start(QStringLiteral(VANTRELCTL_PATH), save(board.portName(), "NEW", cfg));
        QVERIFY(ctl.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return holdsOpen(ctl.processId(), cfg + ".lock"); }, 30000));
        ::kill(pid_t(ctl.processId()), signal);
        QCOMPARE(exitCodeOf(ctl, ProfileFile::kLockWaitMs), ExitCode::kInterrupted);
        QCOMPARE(QString::fromUtf8(ctl.readAllStandardError()),
                 QStringLiteral("vantrelctl: interrupted\n"));
        QCOMPARE(fileBytes(cfg), before);
    }

    // The disk fills up while the new file is written: the old bytes stay, vantrelctl exits 1
    // with the message the window shows and a pointer to --cfg, and the same save succeeds
    // once there is room.
    void fullDiskPartWay() {
        SimulatedBoardProcess board(quickBoard());
        const QString folder = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        SmallDisk disk(folder);
        const QString path = folder + QStringLiteral("/cfg.ini");
        const QByteArray before = oldConfigurations();
        QVERIFY(writeFileBytes(path, before));
        // Room for a few of the nine keys, not for all of them.
        QVERIFY(disk.leaveRoom(before.size() + 100));

        Finished run = runCtl(save(board.portName(), "NEW", path), errFile);
        QCOMPARE(run.code, ExitCode::kFailure);
        QCOMPARE(run.err, QStringLiteral("vantrelctl: Unable to write to %1: nothing saved (--cfg "
                                         "FILE names a cfg.ini you can write)\n")
                              .arg(path));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(replacementFiles(path), QStringList());

        disk.makeRoom();
        run = runCtl(save(board.portName(), "NEW", path), errFile);
        QVERIFY2(run.code == ExitCode::kDone, qPrintable(QString(disk.how()) + ": " + run.err));
        QVERIFY(fileBytes(path).startsWith(before));
        QCOMPARE(configurationNames(fileBytes(path)).last(), QStringLiteral("NEW"));
    }

    // What --from must not read: refused with a clear message, exit 2, nothing sent to the
    // board, and no more memory than a run that reads nine lines takes.
    void fromRefusesWhatIsNoCommandFile_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("reason");
        QTest::newRow("/dev/zero") << "/dev/zero"
                                   << "it is a device or a pipe, not a file";
        QTest::newRow("a FIFO that never ends") << "FIFO"
                                                << "it is a device or a pipe, not a file";
        QTest::newRow("1 GB file") << "LARGE"
                                   << "it holds 1073741824 bytes or more";
        QTest::newRow("1 MiB and one byte")
            << "LIMIT" << QStringLiteral("it holds %1 bytes or more").arg(kMaxCommandFileBytes + 1);
        QTest::newRow("a folder") << "FOLDER"
                                  << "it is a folder";
        QTest::newRow("missing") << "MISSING"
                                 << "No such file or directory";
    }
    void fromRefusesWhatIsNoCommandFile() {
        QFETCH(QString, from);
        QFETCH(QString, reason);
        const QString trace = dir.filePath(QStringLiteral("received"));
        QFile::remove(trace);
        SimulatedBoardProcess board(quickBoard() + QStringList{"--trace", trace});

        // A writer that keeps the FIFO open and full for as long as the test runs.
        QProcess endless;
        if (from == "FIFO") {
            from = dir.filePath(QStringLiteral("fifo"));
            QFile::remove(from);
            QCOMPARE(::mkfifo(QFile::encodeName(from).constData(), 0600), 0);
            endless.start(QStringLiteral("/bin/sh"), {"-c", "yes '01.33|' > \"$0\"", from});
            QVERIFY(endless.waitForStarted());
        } else if (from == "LARGE" || from == "LIMIT") {
            const qint64 size = from == "LARGE" ? qint64(1) << 30 : kMaxCommandFileBytes + 1;
            from = dir.filePath(from);
            QVERIFY(writeFileBytes(from, "01.33|\n"));
            QVERIFY(QFile::resize(from, size)); // sparse: no room taken on the disk
        } else if (from == "FOLDER" || from == "MISSING") {
            from = dir.filePath(from);
            if (QFileInfo(from).fileName() == "FOLDER")
                QVERIFY(QDir().mkpath(from));
        }
        const QString nine = dir.filePath(QStringLiteral("nine.txt"));
        QVERIFY(writeFileBytes(nine, boardCommands(1).join(QLatin1Char('\n')).toUtf8() + '\n'));
        const long plainPeakKb =
            runCtl({"write", "-p", board.portName(), "--from", nine}, errFile).peakKb;
        QFile::remove(trace);

        const Finished run = runCtl({"write", "-p", board.portName(), "--from", from}, errFile);
        endless.kill();
        endless.waitForFinished();
        QCOMPARE(run.code, ExitCode::kUsage);
        QVERIFY2(run.err.startsWith(QStringLiteral("vantrelctl: cannot read %1: ").arg(from)) &&
                     run.err.contains(reason),
                 qPrintable(run.err));
        QVERIFY2(
            run.peakKb < plainPeakKb + 8 * 1024,
            qPrintable(QStringLiteral("%1 kB, nine lines %2 kB").arg(run.peakKb).arg(plainPeakKb)));
        QCOMPARE(fileBytes(trace, QByteArray()), QByteArray());
    }

    // A cfg.ini above the limit: every command that would read or write it says so and exits
    // 1, without taking its size in memory, asking the board or changing a byte of it.
    void cfgAboveTheLimitIsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("configs") << QStringList{"configs"};
        QTest::newRow("configs show") << QStringList{"configs", "show", "A"};
        QTest::newRow("send a row") << QStringList{"send", "6", "--config", "A", "-p", "PORT"};
        QTest::newRow("write") << QStringList{"write", "--config", "A", "-p", "PORT"};
        QTest::newRow("read --save") << QStringList{"read", "--save", "B", "-p", "PORT"};
        QTest::newRow("read --save --replace")
            << QStringList{"read", "--save", "A", "--replace", "-p", "PORT"};
    }
    void cfgAboveTheLimitIsRefused() {
        QFETCH(QStringList, arguments);
        const QString trace = dir.filePath(QStringLiteral("received"));
        QFile::remove(trace);
        SimulatedBoardProcess board(quickBoard() + QStringList{"--trace", trace});
        arguments.replaceInStrings(QStringLiteral("PORT"), board.portName());
        const QByteArray head = "[A]\r\nCMD_1=01.33|\r\n";
        QVERIFY(writeFileBytes(cfg, head));
        QVERIFY(QFile::resize(cfg, ProfileFile::kMaxBytes + 1));
        const QDateTime modified = QFileInfo(cfg).lastModified();

        const Finished run = runCtl(arguments + QStringList{"--cfg", cfg}, errFile);
        QCOMPARE(run.code, ExitCode::kFailure);
        QCOMPARE(run.err, QStringLiteral("vantrelctl: %1 holds %2 bytes, more than the 256 MiB a "
                                         "cfg.ini may hold: not read, nothing written\n")
                              .arg(cfg)
                              .arg(ProfileFile::kMaxBytes + 1));
        QVERIFY2(run.peakKb < 64 * 1024, qPrintable(QString::number(run.peakKb)));
        QCOMPARE(QFileInfo(cfg).size(), ProfileFile::kMaxBytes + 1);
        QCOMPARE(QFileInfo(cfg).lastModified(), modified);
        QFile file(cfg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(head.size()), head);
        QCOMPARE(replacementFiles(cfg), QStringList());
        QCOMPARE(fileBytes(trace, QByteArray()), QByteArray());
    }
};

QTEST_GUILESS_MAIN(CfgSharingTest)
#include "cfg_sharing_test.moc"
