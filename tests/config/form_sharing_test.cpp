// The configurations column with cfg.ini shared: the window creating and saving while
// vantrelctl saves into the same file, a disk that fills up part-way through a save, and a
// file above the limit.

#include "app/tform1.h"
#include "command_edits.h"
#include "config/config_location.h"
#include "config/profile_file.h"
#include "dialog_recorder.h"
#include "file_bytes.h"
#include "scripted_port.h"
#include "shared_cfg.h"
#include "simulated_board_process.h"
#include "small_disk.h"
#include "widget_texts.h"
#include "window_timers.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

namespace {

// Texts that tell the rows apart: "0r.06.00.TAG|" for row r.
QStringList rowTexts(const QString& tag) {
    QStringList texts;
    for (int row = 1; row <= 9; ++row)
        texts << QStringLiteral("0%1.06.00.%2|").arg(row).arg(tag);
    return texts;
}

// The values of one configuration in the file, CMD_1 .. CMD_9.
QStringList valuesOf(const QByteArray& bytes, const QString& name) {
    for (const SectionLines& section : sectionLines(bytes)) {
        if (section.name == name)
            return section.values;
    }
    return {};
}

long peakMemoryKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class ConfigSharingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogRecorder> m_dialogs;

    QString cfgPath() const { return configFilePath(); }

    std::unique_ptr<TForm1> makeForm() const {
        auto form = std::make_unique<TForm1>(new ScriptedPort);
        stopTimers(*form);
        return form;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setConfigDirectoryForTests(m_dir->path());
        m_dialogs = std::make_unique<DialogRecorder>();
    }

    void cleanup() {
        m_dialogs.reset();
        setConfigDirectoryForTests(QString());
        m_dir.reset();
    }

    // Two vantrelctl processes save 15 configurations each from their boards while the window
    // creates configurations of its own and saves into the one it has loaded, over and over:
    // nothing is lost and nothing is cut. The list shows what vantrelctl added once it is
    // filled again.
    void windowSavesAndCreatesWhileVantrelctlSaves() {
        QVERIFY(writeFileBytes(cfgPath(), "[A]\r\nCMD_1=old\r\n"));
        auto form = makeForm();
        form->ComboBox1Enter(); // A loaded: saves go there without a question
        std::vector<std::unique_ptr<SimulatedBoardProcess>> boards;
        std::vector<std::unique_ptr<QProcess>> savers;
        for (int b = 0; b < 2; ++b) {
            boards.push_back(std::make_unique<SimulatedBoardProcess>(
                QStringList{"--no-link", "--no-pacing", "--telemetry-ms", "0"}));
            const QString port = boards.back()->portName();
            QVERIFY(!port.isEmpty());
            const QString from = m_dir->filePath(QStringLiteral("board%1.txt").arg(b));
            QVERIFY(writeFileBytes(
                from,
                rowTexts(QStringLiteral("B%1").arg(b)).join(QLatin1Char('\n')).toUtf8() + '\n'));
            QProcess write;
            write.start(QStringLiteral(VANTRELCTL_PATH), {"write", "-p", port, "--from", from});
            QVERIFY(write.waitForFinished(60000));
            QCOMPARE(write.exitCode(), 0);
            savers.push_back(std::make_unique<QProcess>());
            savers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            savers.back()->start(
                QStringLiteral("/bin/sh"),
                {"-c",
                 QStringLiteral("for i in $(seq 0 14); do \"$0\" read -p \"$1\" --reply-gap 1 "
                                "--cfg \"$2\" --save C%1-$i >/dev/null || exit $?; done")
                     .arg(b),
                 QStringLiteral(VANTRELCTL_PATH), port, cfgPath()});
        }

        const auto saving = [&] {
            return std::any_of(savers.begin(), savers.end(), [](const auto& saver) {
                return saver->state() != QProcess::NotRunning;
            });
        };
        int round = 0;
        for (; round < 15 || saving(); ++round) {
            setCommandTexts(*form, rowTexts(QStringLiteral("W%1").arg(round)));
            form->Edit2->setText(QStringLiteral("W%1").arg(round));
            form->Button5->click();
            setCommandTexts(*form, rowTexts(QStringLiteral("S%1").arg(round)));
            form->Button35->click();
            QCOMPARE(commandTexts(*form), rowTexts(QStringLiteral("S%1").arg(round)));
            QCoreApplication::processEvents();
        }
        for (const auto& saver : savers) {
            QCOMPARE(saver->exitStatus(), QProcess::NormalExit);
            QCOMPARE(saver->exitCode(), 0);
        }
        QCOMPARE(m_dialogs->errors, QStringList());
        QCOMPARE(m_dialogs->questions, QStringList());

        const QByteArray bytes = fileBytes(cfgPath());
        QCOMPARE(cutConfigurations(bytes), QStringList());
        QCOMPARE(configurationNames(bytes).size(), 1 + round + 30);
        QCOMPARE(valuesOf(bytes, "A"), inKeyOrder(rowTexts(QStringLiteral("S%1").arg(round - 1))));
        for (int w = 0; w < round; ++w) {
            const QString name = QStringLiteral("W%1").arg(w);
            QCOMPARE(valuesOf(bytes, name), inKeyOrder(rowTexts(name)));
        }
        for (int b = 0; b < 2; ++b) {
            for (int i = 0; i < 15; ++i)
                QCOMPARE(valuesOf(bytes, QStringLiteral("C%1-%2").arg(b).arg(i)),
                         inKeyOrder(rowTexts(QStringLiteral("B%1").arg(b))));
        }
        QCOMPARE(replacementFiles(cfgPath()), QStringList());

        // The list holds what it held at start and what the window added; vantrelctl's
        // configurations come with the next fill.
        QCOMPARE(listEntries(form->ComboBox1).mid(0, 2), (QStringList{"A", "W0"}));
        QCOMPARE(listEntries(form->ComboBox1).size(), 1 + round);
        form->ComboBox1->setCurrentIndex(-1);
        form->ComboBox1Enter();
        QVERIFY(listEntries(form->ComboBox1).contains("C0-0"));
        QVERIFY(listEntries(form->ComboBox1).contains("C1-14"));
    }

    // The disk fills up while the new file is written: the window shows the message it shows
    // for any failed write, the file keeps its bytes, and the same create and save succeed
    // once there is room.
    void fullDiskPartWay() {
        SmallDisk disk(m_dir->path());
        const QByteArray before = oldConfigurations();
        QVERIFY(writeFileBytes(cfgPath(), before));
        auto form = makeForm();
        form->ComboBox1Enter();
        setCommandTexts(*form, rowTexts("new"));
        form->Edit2->setText(QStringLiteral("NEW"));
        const QString failed = QStringLiteral("Unable to write to %1.").arg(cfgPath());

        // Room for a few of the nine keys, not for all of them.
        QVERIFY(disk.leaveRoom(before.size() + 100));
        form->Button5->click();
        form->Button35->click();
        disk.makeRoom();
        QCOMPARE(m_dialogs->errors, (QStringList{failed, failed}));
        QCOMPARE(fileBytes(cfgPath()), before);
        QCOMPARE(replacementFiles(cfgPath()), QStringList());
        QCOMPARE(commandTexts(*form), rowTexts("new"));

        form->Button5->click();
        form->Button35->click();
        QVERIFY2(m_dialogs->errors.size() == 2, disk.how());
        const QByteArray after = fileBytes(cfgPath());
        QStringList names;
        for (int i = 0; i < 100; ++i)
            names << QStringLiteral("OLD%1").arg(i);
        QCOMPARE(configurationNames(after), names << "NEW");
        QCOMPARE(valuesOf(after, "OLD0"), inKeyOrder(rowTexts("new")));
        QCOMPARE(valuesOf(after, "NEW"), inKeyOrder(rowTexts("new")));
        QCOMPARE(valuesOf(after, "OLD1"), QStringList{"01.33.1|"});
    }

    // A file above the limit: refused at start and by every load, create and save, with the
    // reason; its bytes stay, and the window never takes its size in memory.
    void fileAboveTheLimitIsRefused() {
        const QByteArray head = "[A]\r\nCMD_1=01.33|\r\n";
        QVERIFY(writeFileBytes(cfgPath(), head));
        QVERIFY(QFile::resize(cfgPath(), ProfileFile::kMaxBytes + 1));
        const QDateTime modified = QFileInfo(cfgPath()).lastModified();
        const long memoryBeforeKb = peakMemoryKb();
        const QString reason =
            QString::fromUtf8("Файл %1 больше 256 МБ (%2 байт): такой файл программа не читает и "
                              "ничего в него не записывает.")
                .arg(cfgPath())
                .arg(ProfileFile::kMaxBytes + 1);
        const QString refusedWrite =
            QStringLiteral("Unable to write to %1\n").arg(cfgPath()) + reason;

        auto form = makeForm();
        QCOMPARE(m_dialogs->errors, QStringList{reason});
        QCOMPARE(form->ComboBox1->count(), 0);
        form->Button34->click(); // the load, as entering the list runs it
        setCommandTexts(*form, rowTexts("new"));
        form->Edit2->setText(QStringLiteral("NEW"));
        form->Button5->click();
        QCOMPARE(m_dialogs->errors, (QStringList{reason, reason, refusedWrite}));
        form->ComboBox1->setCurrentIndex(0); // the name the create added
        m_dialogs->answerYes = true;
        form->Button35->click();
        QCOMPARE(m_dialogs->errors.size(), 4);
        QCOMPARE(m_dialogs->errors.last(), refusedWrite);

        QVERIFY2(peakMemoryKb() - memoryBeforeKb < 64 * 1024,
                 qPrintable(QString::number(peakMemoryKb() - memoryBeforeKb)));
        QCOMPARE(QFileInfo(cfgPath()).size(), ProfileFile::kMaxBytes + 1);
        QCOMPARE(QFileInfo(cfgPath()).lastModified(), modified);
        QFile file(cfgPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(head.size()), head);
    }
};

QTEST_MAIN(ConfigSharingWindowTest)
#include "form_sharing_test.moc"
