// Plain logic of the board link: the version cut, the packet collector, the port settings
// and their dialog choices, the list of running simulated boards.

#include "base/cp1251.h"
#include "link/packet_collector.h"
#include "link/port_settings.h"
#include "link/simulated_boards.h"
#include "link/version_reply.h"
#include "pty_peer.h"
#include "simulated_board_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---- Version cut -----------------------------------------------------------------------

struct VersionCase {
    const char* name;
    QByteArray reply;
    std::optional<QString> version;
};

TEST(VersionText, CutsAtTheFirstBarAndAtANulBeforeIt) {
    const VersionCase cases[] = {
        {"text then bar", "ABC|xyz", QStringLiteral("ABC")},
        {"no bar", "abc", std::nullopt},
        {"empty reply", "", std::nullopt},
        {"bar alone", "|", QString()},
        {"two bars", "A|B|", QStringLiteral("A")},
        {"NUL before the bar", QByteArray("AB\0CD|x", 7), QStringLiteral("AB")},
        {"NUL after the bar", QByteArray("AB|C\0D", 6), QStringLiteral("AB")},
        {"NUL without a bar", QByteArray("AB\0CD", 5), std::nullopt},
        {"NUL first", QByteArray("\0A|", 3), QString()},
        {"Cyrillic", "\xC2\xE5\xF0\xF1\xE8\xFF 2.1|\xFF", QStringLiteral("Версия 2.1")},
    };
    for (const VersionCase& c : cases) {
        const std::optional<QString> got = versionText(fromCp1251(c.reply));
        EXPECT_EQ(got.has_value(), c.version.has_value()) << c.name;
        if (got && c.version) {
            EXPECT_EQ(*got, *c.version) << c.name;
        }
    }
}

// What vantrelctl takes for a version reply: printable text, padding NULs, "|", the end.
TEST(VersionReplyForm, TextThenBarAndNothingMore) {
    const struct {
        const char* name;
        QByteArray reply;
        ReplyForm form;
    } cases[] = {
        {"the simulated board's", "Vantrel SIM v1.0|", ReplyForm::Whole},
        {"Cyrillic", "\xC2\xE5\xF0\xF1\xE8\xFF 2.1|", ReplyForm::Whole},
        {"padded with NULs", QByteArray("V2.07\0\0\0|", 9), ReplyForm::Whole},
        {"not yet at its bar", "Vantrel SI", ReplyForm::None},
        {"empty", "", ReplyForm::None},
        {"bar alone", "|", ReplyForm::None},
        {"NULs alone", QByteArray("\0\0|", 3), ReplyForm::None},
        {"more after the bar", "V1|x", ReplyForm::None},
        {"two bars", "A|B|", ReplyForm::None},
        {"NUL inside the text", QByteArray("V\0x|", 4), ReplyForm::None},
        {"a control byte", "V\x14\x88|", ReplyForm::None},
        {"0x7F", "V\x7F|", ReplyForm::None},
        {"0x98, no character", "V\x98|", ReplyForm::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionReplyForm(c.reply), c.form) << c.name;
}

// ---- Packet collector --------------------------------------------------------------------

// Bytes that differ from their neighbours, so that a packet cut at the wrong place shows.
QByteArray counting(int from, int count) {
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += char(i % 251);
    return bytes;
}

TEST(PacketCollector, CutsPacketsOf200InArrivalOrderAndKeepsTheRest) {
    struct Case {
        const char* name;
        QList<int> chunks; // sizes of the successive hand-overs of the idle drain
        int packets;
        int kept;
    } cases[] = {
        {"450 at once", {450}, 2, 50},
        {"just short", {199}, 0, 199},
        {"completed later", {199, 1}, 1, 0},
        {"exactly two", {200, 200}, 2, 0},
        {"in small pieces", {50, 50, 50, 50, 50}, 1, 50},
        {"one big hand-over", {1000}, 5, 0},
        {"nothing", {0}, 0, 0},
    };
    for (const Case& c : cases) {
        PacketCollector collector(200);
        QByteArrayList packets;
        QObject::connect(&collector, &PacketCollector::packet,
                         [&](const QByteArray& p) { packets << p; });
        int sent = 0;
        for (int size : c.chunks) {
            collector.append(counting(sent, size));
            sent += size;
        }
        ASSERT_EQ(packets.size(), c.packets) << c.name;
        for (int i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i], counting(200 * i, 200)) << c.name << " packet " << i;
        EXPECT_EQ(collector.buffered(), counting(200 * c.packets, c.kept)) << c.name;
    }
}

// ---- Port settings and the dialog's choices ----------------------------------------------

TEST(PortSettings, StartValues) {
    const PortSettings s;
    EXPECT_EQ(s.portName, QStringLiteral("COM5"));
    EXPECT_EQ(s.effectiveBaudRate(), 9600);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, PortSettings::Parity::None);
    EXPECT_EQ(s.stopBits, PortSettings::StopBits::One);
    EXPECT_TRUE(s.dtr);
    EXPECT_EQ(s.flow, PortSettings::Flow{});
    EXPECT_EQ(s.customBaudRate, 9600);

    // Preselection of the dialog for the start values.
    EXPECT_EQ(baudRateChoices().at(baudRateIndex(s)), QStringLiteral("9600"));
    EXPECT_EQ(dataBitsChoices().at(dataBitsIndex(s)), QStringLiteral("8"));
    EXPECT_EQ(stopBitsChoices().at(stopBitsIndex(s)), QStringLiteral("1"));
    EXPECT_EQ(parityChoices().at(parityIndex(s)), QStringLiteral("None"));
    EXPECT_EQ(flowControlChoices().at(flowControlIndex(s)), QStringLiteral("None"));
}

TEST(PortSettings, DialogChoicesInTheirOrder) {
    EXPECT_EQ(baudRateChoices(),
              QStringList({"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                           "19200", "38400", "56000", "57600", "115200", "128000", "256000"}));
    EXPECT_EQ(dataBitsChoices(), QStringList({"5", "6", "7", "8"}));
    EXPECT_EQ(stopBitsChoices(), QStringList({"1", "1.5", "2"}));
    EXPECT_EQ(parityChoices(), QStringList({"None", "Odd", "Even", "Mark", "Space"}));
    EXPECT_EQ(flowControlChoices(), QStringList({"Hardware", "Software", "None", "Custom"}));
}

// Every choice the dialog offers, taken over with OK, must be preselected the same way at
// the next open: a mismatch between the tables would show another value than the port has.
TEST(PortSettings, EveryChoiceComesBackAsItsOwnPreselection) {
    const PortSettings start;
    const int noFlow = flowControlChoices().indexOf(QStringLiteral("None"));
    for (int baud = 1; baud < baudRateChoices().size(); ++baud) {
        PortSettings s = start;
        applyChoices(s, s.portName, baud, 3, 0, 0, noFlow);
        EXPECT_EQ(baudRateIndex(s), baud);
        EXPECT_FALSE(s.customBaud);
        EXPECT_EQ(QString::number(s.effectiveBaudRate()), baudRateChoices().at(baud));
    }
    for (int bits = 0; bits < dataBitsChoices().size(); ++bits) {
        PortSettings s = start;
        applyChoices(s, s.portName, 7, bits, 0, 0, noFlow);
        EXPECT_EQ(dataBitsIndex(s), bits);
        EXPECT_EQ(QString::number(s.dataBits), dataBitsChoices().at(bits));
    }
    for (int stop = 0; stop < stopBitsChoices().size(); ++stop) {
        PortSettings s = start;
        applyChoices(s, s.portName, 7, 3, stop, 0, noFlow);
        EXPECT_EQ(stopBitsIndex(s), stop);
    }
    for (int parity = 0; parity < parityChoices().size(); ++parity) {
        PortSettings s = start;
        applyChoices(s, s.portName, 7, 3, 0, parity, noFlow);
        EXPECT_EQ(parityIndex(s), parity);
    }
    for (int flow = 0; flow < 3; ++flow) {
        PortSettings s = start;
        applyChoices(s, s.portName, 7, 3, 0, 0, flow);
        EXPECT_EQ(flowControlIndex(s), flow);
    }
}

TEST(PortSettings, TakingOverTheChoices) {
    // All six at once.
    PortSettings s;
    applyChoices(s, QStringLiteral("/dev/pts/7"), baudRateChoices().indexOf("19200"),
                 dataBitsChoices().indexOf("7"), stopBitsChoices().indexOf("2"),
                 parityChoices().indexOf("Even"), flowControlChoices().indexOf("Hardware"));
    EXPECT_EQ(s.portName, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(s.effectiveBaudRate(), 19200);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.stopBits, PortSettings::StopBits::Two);
    EXPECT_EQ(s.parity, PortSettings::Parity::Even);
    EXPECT_TRUE(s.flow.rtsHandshake && s.flow.ctsOutput);
    EXPECT_FALSE(s.flow.xonXoffIn || s.flow.xonXoffOut);
    EXPECT_TRUE(s.dtr);

    // "Software" is XON/XOFF both ways and nothing else.
    applyChoices(s, s.portName, 7, 3, 0, 0, flowControlChoices().indexOf("Software"));
    EXPECT_EQ(s.flow, (PortSettings::Flow{false, false, true, true}));

    // "Custom" baud rate stands for the port's custom rate, 9600.
    applyChoices(s, s.portName, 0, 3, 0, 0, 2);
    EXPECT_TRUE(s.customBaud);
    EXPECT_EQ(s.effectiveBaudRate(), 9600);
    EXPECT_EQ(baudRateIndex(s), 0);

    // "Custom" flow control leaves a combination that matches no fixed choice as it is.
    PortSettings custom;
    custom.flow = {true, false, false, true};
    ASSERT_EQ(flowControlChoices().at(flowControlIndex(custom)), QStringLiteral("Custom"));
    applyChoices(custom, custom.portName, 7, 3, 0, 0, flowControlIndex(custom));
    EXPECT_EQ(custom.flow, (PortSettings::Flow{true, false, false, true}));

    // A port list left without a selection gives an empty port name.
    applyChoices(custom, QString(), 7, 3, 0, 0, 2);
    EXPECT_TRUE(custom.portName.isEmpty());
}

// ---- Running simulated boards ------------------------------------------------------------

// A process id that has just ended.
qint64 endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(SimulatedBoards, ListsOnlyLiveLinksOfRunningBoards) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PtyPeer peer;
    const QString live = dir.filePath(simulatedBoardLinkName(::getpid()));
    ASSERT_TRUE(QFile::link(peer.slavePath(), live));
    // A board that has ended and left its link behind.
    ASSERT_TRUE(
        QFile::link(peer.slavePath(), dir.filePath(simulatedBoardLinkName(endedProcessId()))));
    // A running process whose pseudo-terminal is gone.
    ASSERT_TRUE(
        QFile::link(dir.filePath("gone"), dir.filePath(simulatedBoardLinkName(::getppid()))));
    // Names that are no board's.
    ASSERT_TRUE(QFile::link(peer.slavePath(), dir.filePath("vantrel-simulated-board-x1")));
    ASSERT_TRUE(QFile::link(peer.slavePath(), dir.filePath("other-board-1")));

    EXPECT_EQ(runningSimulatedBoards(dir.path()), QStringList{live});
    EXPECT_TRUE(runningSimulatedBoards(dir.filePath("missing")).isEmpty());
}

TEST(SimulatedBoards, SortedByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PtyPeer peer;
    // The test's own process and its parent are both running.
    const QString mine = dir.filePath(simulatedBoardLinkName(::getpid()));
    const QString parent = dir.filePath(simulatedBoardLinkName(::getppid()));
    ASSERT_TRUE(QFile::link(peer.slavePath(), mine));
    ASSERT_TRUE(QFile::link(peer.slavePath(), parent));
    QStringList expected{mine, parent};
    expected.sort();
    EXPECT_EQ(runningSimulatedBoards(dir.path()), expected);
}

// Tests point the boards, the configurator and vantrelctl at a folder of their own.
TEST(SimulatedBoards, FolderFromTheEnvironment) {
    const QString usual = QStringLiteral("/tmp/vantrel-board-sim-%1").arg(::getuid());
    const std::pair<const char*, QString> cases[] = {
        {"/run/test-boards", QStringLiteral("/run/test-boards")},
        {"", usual},           // set but empty: as if not set
        {"boards", QString()}, // relative to what? No folder; the board refuses it too
    };
    for (const auto& [value, folder] : cases) {
        const BoardDirectoryOverride set(QString::fromLatin1(value));
        EXPECT_EQ(simulatedBoardDirectory(), folder) << value;
    }
    EXPECT_TRUE(runningSimulatedBoards(QString()).isEmpty());
}

// Anyone who could write in the folder could put another device into the port list.
TEST(SimulatedBoards, AFolderOthersMayWriteListsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PtyPeer peer;
    const QString live = dir.filePath(simulatedBoardLinkName(::getpid()));
    ASSERT_TRUE(QFile::link(peer.slavePath(), live));
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QFile::link(dir.path(), folder));
    EXPECT_EQ(runningSimulatedBoards(dir.path()), QStringList{live});
    EXPECT_TRUE(runningSimulatedBoards(folder).isEmpty()); // a link, not the folder itself
    for (const QFileDevice::Permissions others :
         {QFileDevice::WriteGroup, QFileDevice::WriteOther}) {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | others);
        EXPECT_TRUE(runningSimulatedBoards(dir.path()).isEmpty()) << int(others);
    }
}

} // namespace
