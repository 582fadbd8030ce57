// The engineer's whole road, end to end: the real configurator in a real X server, with the
// simulated board on a pseudo-terminal, driven only by mouse clicks and keys at the places
// of the window's controls. What it checks is what an engineer could check: the bytes the
// board received, cfg.ini on disk, the texts of edits (copied to the clipboard) and what the
// window shows. A window manager (openbox) gives the window its frame and activates it on
// a click, as on an engineer's desktop.
//
// The board answers at the line's pace and the window's reads return at once with whatever
// is already waiting, so on a loaded machine a reply can begin before its read does and be
// cut, and the next read then takes the rest. The road therefore checks what the window
// really holds (cfg.ini written from the edits, the edits' texts) and reads again where an
// engineer would, instead of taking the board's commands for granted.

#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Places of controls, in the window's client coordinates: the centre of each.
const QPoint kOpenPort{96, 28};              // Button2
const QPoint kClosePort{96, 68};             // Button1
const QPoint kReadFlash{321, 120};           // Button10
const QPoint kConfigurationList{120, 138};   // ComboBox1, its text field
const QPoint kLinkCheckCommand{592, 254};    // Edit1, row 1
const QPoint kForwardCommand{592, 278};      // Edit4, row 2
const QPoint kCreate{124, 264};              // Button5
const QPoint kSave{124, 316};                // Button35
const QPoint kLinkCheckSend{932, 248};       // BitBtn2, row 1
const QPoint kLinkCheckReply{740, 254};      // Edit5, row 1
const QPoint kForwardSend{932, 272};         // BitBtn8, row 2, on the test window
const QPoint kReadFrequencySend{932, 370};   // BitBtn3, row 6
const QPoint kSetFrequencyCommand{592, 350}; // Edit17, row 5
const QPoint kWriteToFlash{716, 536};        // CheckBox2
const QPoint kWriteConfiguration{832, 572};  // Button33
const QRect kChartPlot{1010, 300, 220, 130}; // inside Chart1's plot area, clear of its titles
const QRect kVersion{656, 16, 249, 65};      // StaticText14
const QPoint kExchangeLog{1100, 88};         // Memo1

const QString kBoardCommand1 = QStringLiteral("01.03.00.00.00.01.|");
const QString kNewSetFrequency = QStringLiteral("01.06.00.02.09.C4.|");

// A configuration in cfg.ini before the program starts: selected at the start, not loaded.
const QByteArray kShopSection =
    "[SHOP]\r\nCMD_1=01.03.00.00.00.09.|\r\nCMD_2=01.06.00.01.00.09.|\r\n"
    "CMD_3=01.06.00.01.00.0A.|\r\nCMD_4=01.06.00.01.00.0B.|\r\n"
    "CMD_5=01.03.00.24.00.09.|\r\nCMD_6=01.06.00.02.00.09.|\r\n"
    "CMD_7=01.03.00.27.00.09.|\r\nCMD_8=01.33.09|\r\n"
    "CMD_9=01.06.00.01.00.09.|\r\n";
const QString kShopCommand1 = QStringLiteral("01.03.00.00.00.09.|");

// The board's nine stored commands at its start, in the board's order.
const QStringList kBoardCommands = {
    "01.03.00.00.00.01.|", "01.06.00.01.00.01.|", "01.06.00.01.00.02.|",
    "01.06.00.01.00.00.|", "01.06.00.02.13.88.|", "01.03.00.24.00.01.|",
    "01.03.00.27.00.01.|", "01.33.0A|",           "01.06.00.01.00.08.|"};

int yellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 180 && c.blue() < 90)
                ++count;
        }
    }
    return count;
}

} // namespace

class AcceptanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QProcess xServer;
    QProcess windowManager;
    QProcess otherProgram;
    QProcess board;
    QProcess configurator;
    QProcessEnvironment env;
    QString boardLink;
    QString windowId;
    QPoint origin;

    QString tool(const char* name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

    QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return process.readAllStandardOutput();
    }
    void xdotool(const QStringList& arguments) { run(tool("xdotool"), arguments); }

    // Waits for a condition while the processes run; false when it did not come in time.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    QByteArray received() const {
        return fileBytes(dir.filePath(QStringLiteral("received")), QByteArray());
    }
    bool receivedEndsWith(const QByteArray& bytes, int timeoutMs = 10000) {
        return waitUntil([&] { return received().endsWith(bytes); }, timeoutMs);
    }
    QByteArray cfgIni() const {
        return fileBytes(dir.filePath(QStringLiteral("cfg.ini")), QByteArray());
    }

    void click(QPoint at) {
        const QPoint screen = origin + at;
        xdotool({"mousemove", "--sync", QString::number(screen.x()), QString::number(screen.y()),
                 "click", "1"});
    }
    void keys(const QStringList& names) { xdotool(QStringList{"key", "--delay", "30"} + names); }
    void type(const QString& text) { xdotool({"type", "--delay", "20", text}); }

    // What an edit holds, as the engineer would take it: click, select all, copy.
    QString copyText(QPoint at) {
        click(at);
        keys({"ctrl+a", "ctrl+c"});
        QTest::qWait(200);
        return QString::fromUtf8(run(tool("xclip"), {"-o", "-selection", "clipboard"}));
    }

    QString activeWindow() {
        return QString::fromUtf8(run(tool("xdotool"), {"getactivewindow"})).trimmed();
    }

    // Reads the board's nine stored commands until the window holds them all, as an engineer
    // reads again when a row came out wrong; check tells whether it does. A read whose reply
    // began before the read did (the machine was busy) leaves that row and the next ones
    // cut wrongly.
    bool readFlashUntil(const std::function<bool()>& check) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            click(kReadFlash);
            if (!receivedEndsWith("R1R2R3R4R5R6R7R8R9"))
                return false;
            if (check())
                return true;
            qInfo("Flash read %d came out other than the board's commands; reading again. The "
                  "exchange log's lines of it, as copied: %s",
                  attempt, qPrintable(copyLog()));
        }
        return false;
    }

    // The exchange log's last lines, as the engineer would copy them out of it.
    QString copyLog() { return copyText(kExchangeLog).right(400); }

    QImage grab(const QRect& area) {
        const QByteArray png = run(tool("import"), {"-window", windowId, "png:-"});
        return QImage::fromData(png, "PNG").copy(area);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        for (const char* needed : {"Xvfb", "xdotool", "xclip", "import", "display", "openbox"}) {
            if (tool(needed).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed: no X server and window "
                                                "manager to run the configurator in "
                                                "(scripts/install-deps.sh installs it)")
                                     .arg(QLatin1String(needed))));
        }
        // A display of our own, on the first free number.
        int number = 71;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
               QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            ++number;
        const QString display = QStringLiteral(":%1").arg(number);
        xServer.start(tool("Xvfb"), {display, "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
        if (!xServer.waitForStarted() ||
            !waitUntil(
                [&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); },
                10000))
            QSKIP("no X server could be started (Xvfb did not come up)");

        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));

        // A window manager with its own settings only: frames, click to focus.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        windowManager.setProcessEnvironment(env);
        windowManager.start(tool("openbox"), {"--sm-disable"});
        QVERIFY(windowManager.waitForStarted());
        QVERIFY2(waitUntil([&] { return !run(tool("xdotool"), {"get_desktop"}).isEmpty(); }, 10000),
                 "openbox did not come up");

        // The board at the line's real pace, recording every byte it receives.
        const QString links = dir.filePath(QStringLiteral("links"));
        board.setProcessEnvironment(env);
        board.start(QStringLiteral(BOARD_PATH),
                    {"--link-dir", links, "--trace", dir.filePath(QStringLiteral("received")),
                     "--telemetry-ms", "100", "--verbose"});
        QVERIFY(board.waitForStarted());
        QVERIFY(waitUntil([&] { return board.canReadLine(); }, 10000));
        QVERIFY(board.readLine().startsWith("/dev/pts/"));
        boardLink =
            QStringLiteral("%1/vantrel-simulated-board-%2").arg(links).arg(board.processId());
        QVERIFY(QFileInfo(boardLink).isSymLink());

        // The configurator runs from a folder of its own, where it keeps its cfg.ini.
        const QString program = dir.filePath(QStringLiteral("vantrel-configurator"));
        QVERIFY(QFile::copy(QStringLiteral(CONFIGURATOR_PATH), program));
        QFile cfg(dir.filePath(QStringLiteral("cfg.ini")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(kShopSection);
        cfg.close();
        configurator.setProcessEnvironment(env);
        configurator.setWorkingDirectory(dir.path());
        configurator.start(program, {});
        QVERIFY(configurator.waitForStarted());
        QVERIFY(waitUntil(
            [&] {
                windowId = QString::fromUtf8(run(tool("xdotool"), {"search", "--onlyvisible",
                                                                   "--name", "Изделие Vantrel"}))
                               .trimmed();
                return !windowId.isEmpty();
            },
            15000));
        // The client area's place on the screen: where the pointer lands at the window's
        // 0, 0 (xdotool's window geometry counts the frame twice under a window manager).
        xdotool({"mousemove", "--sync", "--window", windowId, "0", "0"});
        const QString pointer =
            QString::fromUtf8(run(tool("xdotool"), {"getmouselocation", "--shell"}));
        const auto field = [&](const char* name) {
            return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name)))
                .match(pointer)
                .captured(1)
                .toInt();
        };
        origin = QPoint(field("X"), field("Y"));
        // The frame stands at 242, 108; the client area lies inside its border and title.
        const QPoint inFrame = origin - QPoint(242, 108);
        QVERIFY2(
            inFrame.x() >= 0 && inFrame.x() <= 10 && inFrame.y() >= 0 && inFrame.y() <= 40,
            qPrintable(QStringLiteral("client area at %1, %2").arg(origin.x()).arg(origin.y())));
        const QString geometry =
            QString::fromUtf8(run(tool("xdotool"), {"getwindowgeometry", "--shell", windowId}));
        QVERIFY2(geometry.contains("WIDTH=1255\n") && geometry.contains("HEIGHT=625\n"),
                 qPrintable(geometry));
    }

    void cleanupTestCase() {
        for (QProcess* process : {&otherProgram, &configurator, &board, &windowManager, &xServer}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished();
            }
        }
    }

    // The engineer works in another program, then clicks the configuration list: that click
    // both activates the window and enters the list, which loads the selected configuration
    // (SHOP, selected but not loaded at the start).
    void firstClickOnTheListLoads() {
        otherProgram.setProcessEnvironment(env);
        otherProgram.start(tool("display"), {"-title", "other-program", "-size", "300x100",
                                             "-geometry", "+1280+760", "xc:gray"});
        QVERIFY(otherProgram.waitForStarted());
        QString other;
        QVERIFY(waitUntil(
            [&] {
                other = QString::fromUtf8(run(tool("xdotool"), {"search", "--onlyvisible", "--name",
                                                                "other-program"}))
                            .trimmed();
                return !other.isEmpty();
            },
            10000));
        xdotool({"windowactivate", "--sync", other});
        QVERIFY(waitUntil([&] { return activeWindow() == other; }, 5000));

        click(kConfigurationList);
        QVERIFY(waitUntil([&] { return activeWindow() == windowId; }, 5000));
        QCOMPARE(copyText(kLinkCheckCommand), kShopCommand1);

        otherProgram.terminate();
        otherProgram.waitForFinished(5000);
    }

    void theEngineersRoad() {
        // Open the port through the settings dialog, typing the board's device into "Port".
        const QImage versionBefore = grab(kVersion);
        click(kOpenPort);
        QString dialog;
        QVERIFY(waitUntil(
            [&] {
                dialog = QString::fromUtf8(
                             run(tool("xdotool"), {"search", "--onlyvisible", "--name", "^Setup$"}))
                             .trimmed();
                return !dialog.isEmpty();
            },
            10000));
        xdotool({"windowfocus", "--sync", dialog});
        keys({"ctrl+a"});
        type(boardLink);
        keys({"Return"});

        // The firmware version query goes out, and its answer shows in the top strip.
        QVERIFY(receivedEndsWith("TC"));
        QVERIFY(waitUntil([&] { return grab(kVersion) != versionBefore; }, 10000));
        xdotool({"windowfocus", "--sync", windowId});

        // Read the nine commands stored in the board's Flash ROM, and keep them as a new
        // configuration named from Edit2 ("NEW_CFG", put there by the read): cfg.ini then
        // shows what the nine edits hold. cfg.ini numbers the read-frequency row 5 and the
        // set-frequency row 6, the board the other way round.
        QByteArray expected = kShopSection + "[NEW_CFG]\r\n";
        const int boardOrderOfKey[] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
        for (int key = 1; key <= 9; ++key)
            expected += QStringLiteral("CMD_%1=%2\r\n")
                            .arg(key)
                            .arg(kBoardCommands[boardOrderOfKey[key - 1] - 1])
                            .toLatin1();
        QVERIFY2(readFlashUntil([&] {
                     click(kCreate);
                     return waitUntil([&] { return cfgIni() == expected; }, 5000);
                 }),
                 cfgIni().constData());

        // Try the link-check command with its "Snd" button: it goes out as read from the
        // board, and the reply code shows beside it (sent again if its reply came cut).
        click(kLinkCheckSend);
        QVERIFY(receivedEndsWith("TS" + kBoardCommand1.toLatin1(), 15000));
        bool replyShown = false;
        for (int attempt = 1; attempt <= 3 && !replyShown; ++attempt) {
            replyShown =
                waitUntil([&] { return copyText(kLinkCheckReply) == QLatin1String("0000"); }, 5000);
            if (!replyShown) {
                qInfo("the link-check reply came cut; sending again");
                click(kLinkCheckSend);
            }
        }
        QVERIFY(replyShown);

        // Select it again from the list, change the set-frequency command, save it.
        click(kConfigurationList);
        keys({"Down"});
        click(kSetFrequencyCommand);
        keys({"ctrl+a"});
        type(kNewSetFrequency);
        click(kSave);
        expected.replace(kBoardCommands[4].toLatin1(), kNewSetFrequency.toLatin1());
        QVERIFY2(waitUntil([&] { return cfgIni() == expected; }, 5000), cfgIni().constData());

        // Write the configuration into the board: tick "Записать в FlashROM", which enables
        // the write button at the next tick, and press it.
        click(kWriteToFlash);
        QTest::qWait(400);
        click(kWriteConfiguration);
        QByteArray writes;
        const char* prefixes[] = {"WC", "WV", "WB", "WN", "WM", "WF", "WG", "WH", "WJ"};
        for (int k = 0; k < 9; ++k)
            writes += prefixes[k] + (k == 4 ? kNewSetFrequency : kBoardCommands[k]).toLatin1();
        writes += "WW" + kBoardCommands[1].toLatin1();
        QVERIFY2(receivedEndsWith(writes, 15000), received().right(300).constData());

        // Read it back: the set-frequency row shows what was written, the forward row what
        // the drive is started with next.
        QVERIFY(readFlashUntil([&] {
            return waitUntil([&] { return copyText(kSetFrequencyCommand) == kNewSetFrequency; },
                             5000) &&
                   copyText(kForwardCommand) == kBoardCommands[1];
        }));

        // Start the drive and read its frequency once: the chart follows the board's
        // telemetry and the read-out.
        click(kForwardSend);
        QVERIFY(receivedEndsWith("TS" + kBoardCommands[1].toLatin1()));
        QTest::qWait(1500);
        click(kReadFrequencySend);
        QVERIFY(receivedEndsWith("TS" + kBoardCommands[5].toLatin1()));
        QImage chartBefore;
        QVERIFY(waitUntil(
            [&] {
                chartBefore = grab(kChartPlot);
                return yellowPixels(chartBefore) > 20;
            },
            10000));
        QVERIFY(waitUntil([&] { return grab(kChartPlot) != chartBefore; }, 10000));

        // A picture of the window at work.
        const QByteArray png = run(tool("import"), {"-window", windowId, "png:-"});
        QFile shot(QStringLiteral(SCREENSHOT_PATH));
        QVERIFY(shot.open(QIODevice::WriteOnly));
        shot.write(png);
        shot.close();

        // Close the port: the board sees its line let go.
        click(kClosePort);
        QByteArray boardSays;
        QVERIFY(waitUntil(
            [&] {
                boardSays += board.readAllStandardError();
                return boardSays.endsWith("board: port closed\n");
            },
            10000));
    }
};

QTEST_GUILESS_MAIN(AcceptanceTest)
#include "end_to_end_test.moc"
