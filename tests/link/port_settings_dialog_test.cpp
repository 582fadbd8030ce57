// The port settings dialog shown on every open, inspected as a widget (never exec()).

#include "file_bytes.h"
#include "link/port_list.h"
#include "link/port_settings_widget.h"
#include "link/simulated_boards.h"
#include "pty_peer.h"
#include "simulated_board_process.h"
#include "widget_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The port names behind the "Port" list's entries.
QStringList portNames(const QComboBox* box) {
    // Reads each entry's data, not its text, because the text may carry the adapter's description
    // as well.
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemData(i).toString();
    return names;
}

// Two adapters and the board's own serial port, as the system might list them, unsorted.
QList<SerialPortEntry> twoAdapters() {
    return {{"ttyUSB1", "CP2102 USB to UART Bridge Controller", "Silicon Labs"},
            {"ttyS0", "", ""},
            {"ttyUSB0", "FT232R USB UART", "FTDI"}};
}

// The lists of the dialog, by the label in front of each.
QMap<QString, QComboBox*> listsByLabel(const PortSettingsDialog& dialog) {
    // The map keeps its labels in alphabetical order, whatever the order on screen. A list outside
    // a form layout, or without a label, is left out.
    QMap<QString, QComboBox*> lists;
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        auto* form = qobject_cast<QFormLayout*>(box->parentWidget()->layout());
        if (!form)
            continue;
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(box)))
            lists.insert(label->text(), box);
    }
    return lists;
}

// Announces this test process as a running simulated board for as long as it lives, in a
// folder of the test's own, where the dialog looks meanwhile.
class AnnouncedBoard {
public:
    // The members are set up in the order they are declared below, and each needs the ones before
    // it: the folder exists before the search is pointed at it, and the path before the link is
    // made. Moving a declaration would break this. They are destroyed in reverse, so the folder
    // goes last. The link name is built from this process's pid, which belongs to a live process
    // while the test runs.
    explicit AnnouncedBoard(const QString& target)
        : path(QDir(directory.path()).filePath(simulatedBoardLinkName(::getpid()))),
          linked(QFile::link(target, path)) {}
    QTemporaryDir directory;
    const BoardDirectoryOverride pointedThere{directory.path()};
    const QString path;
    // A constructor cannot fail a Qt test, so the test itself has to check this.
    const bool linked;
};

} // namespace

// Each test builds a dialog from a PortSettings, looks at or changes its lists, and reads the
// result back through chosenSettings(). The system's ports, the command line port and the folder
// of stable names are replaced through process-wide hooks. A hook must be set before the dialog is
// built, as the list is filled then, and is reset right after, before the first check: a failing
// QCOMPARE returns from the test at once and would leave the hook set for the tests that follow.
class PortSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void looksAsTheBoardsEngineersKnowIt() {
        PortSettingsDialog dialog{PortSettings()};
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup"));
        const QList<QGroupBox*> frames = dialog.findChildren<QGroupBox*>();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0]->title(), QStringLiteral(" Settings "));

        const QMap<QString, QComboBox*> lists = listsByLabel(dialog);
        // Alphabetical because the keys come from a map; this says nothing about the order in the
        // dialog.
        QCOMPARE(lists.keys(), (QStringList{"Baud rate", "Data bits", "Flow control", "Parity",
                                            "Port", "Stop bits"}));
        QCOMPARE(
            listEntries(lists["Baud rate"]),
            (QStringList{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                         "19200", "38400", "56000", "57600", "115200", "128000", "256000"}));
        QCOMPARE(listEntries(lists["Data bits"]), (QStringList{"5", "6", "7", "8"}));
        QCOMPARE(listEntries(lists["Stop bits"]), (QStringList{"1", "1.5", "2"}));
        QCOMPARE(listEntries(lists["Parity"]),
                 (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
        QCOMPARE(listEntries(lists["Flow control"]),
                 (QStringList{"Hardware", "Software", "None", "Custom"}));
        QCOMPARE(lists["Port"], dialog.portBox());

        // The start settings preselected; "COM5" is no port here, so nothing is.
        QCOMPARE(lists["Baud rate"]->currentText(), QStringLiteral("9600"));
        QCOMPARE(lists["Data bits"]->currentText(), QStringLiteral("8"));
        QCOMPARE(lists["Stop bits"]->currentText(), QStringLiteral("1"));
        QCOMPARE(lists["Parity"]->currentText(), QStringLiteral("None"));
        QCOMPARE(lists["Flow control"]->currentText(), QStringLiteral("None"));
        QCOMPARE(dialog.portBox()->currentIndex(), -1);
        QCOMPARE(dialog.portBox()->currentText(), QString());

        QStringList buttons;
        QPushButton* defaultButton = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            buttons << button->text();
            if (button->isDefault())
                defaultButton = button;
        }
        // Sorted because findChildren() gives the order of the widget tree, not one the test
        // should depend on.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "OK"}));
        // Must come before the next line, which would follow a null pointer if no button were the
        // default.
        QVERIFY(defaultButton);
        QCOMPARE(defaultButton->text(), QStringLiteral("OK"));
    }

    // The system's ports sorted by name, then the running simulated boards.
    void portListHoldsSystemPortsThenSimulatedBoards() {
        PtyPeer peer;
        AnnouncedBoard board(peer.slavePath());
        QVERIFY(board.linked);
        // Uses the real ports of the machine running the test. With none, the comparison of the
        // first part is between two empty lists and passes.
        QStringList system;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            system << info.portName();
        // Plain string order, so "ttyS10" comes before "ttyS2"; the dialog has to sort the same
        // way.
        system.sort();

        PortSettings present;
        present.portName = board.path;
        PortSettingsDialog dialog(present);
        const QStringList listed = portNames(dialog.portBox());
        QCOMPARE(listed.mid(0, system.size()), system);
        // Only looks for the test's own board among the entries after the system's ports, without
        // fixing how many there are.
        QVERIFY(listed.mid(system.size()).contains(board.path));
        QCOMPARE(dialog.portBox()->currentText(), board.path);
        QCOMPARE(dialog.chosenSettings().portName, board.path);
    }

    // The form is "name — description (maker)". A maker without a description takes its place,
    // without brackets; a maker already named in the description is not repeated; text of blanks
    // alone counts as none.
    void entryTellsTheAdapterApart_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << "FT232R USB UART"
                              << "FTDI"
                              << "ttyUSB0 — FT232R USB UART (FTDI)";
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "ttyUSB0";
        QTest::newRow("description only") << "USB Serial"
                                          << ""
                                          << "ttyUSB0 — USB Serial";
        QTest::newRow("maker only") << ""
                                    << "QinHeng Electronics"
                                    << "ttyUSB0 — QinHeng Electronics";
        QTest::newRow("maker inside the description") << "Silicon Labs CP2102"
                                                      << "Silicon Labs"
                                                      << "ttyUSB0 — Silicon Labs CP2102";
        QTest::newRow("blanks") << "  "
                                << " "
                                << "ttyUSB0";
    }
    void entryTellsTheAdapterApart() {
        QFETCH(QString, description);
        QFETCH(QString, manufacturer);
        QFETCH(QString, shown);
        QCOMPARE(portEntryText({"ttyUSB0", description, manufacturer}), shown);
    }

    // A folder of links as udev makes under /dev/serial/by-id/: each adapter's entry shows the
    // name of the link that leads to it; links to ports the system does not list, and what is
    // no link, show nowhere.
    void adaptersShowTheirStableNames() {
        QTemporaryDir byId;
        const QString ftdi = byId.filePath("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        const QString cp210x = byId.filePath("usb-Silicon_Labs_CP2102_0001-if00-port0");
        // A symbolic link can be made without its target existing, so the test needs no adapter
        // plugged in. The match has to be made on where the link points.
        QVERIFY(QFile::link("/dev/ttyUSB0", ftdi));
        QVERIFY(QFile::link("/dev/ttyUSB1", cp210x));
        // The fake list has no ttyUSB7, so this link belongs to no entry.
        QVERIFY(QFile::link("/dev/ttyUSB7", byId.filePath("usb-unplugged-if00-port0")));
        QVERIFY(writeFileBytes(byId.filePath("not-a-link"), "x"));
        qputenv(kByIdFolderVariable, byId.path().toLocal8Bit());
        setSystemPortsForTests(twoAdapters);
        // Asked for while both hooks are set, to check the full link paths that the dialog's texts
        // shorten.
        const QList<SerialPortEntry> listed = listedPorts();
        PortSettingsDialog dialog{PortSettings()};
        setSystemPortsForTests(nullptr);
        qunsetenv(kByIdFolderVariable);

        // The list is sorted by now: ttyS0, ttyUSB0, ttyUSB1. value() gives an empty entry for an
        // index past the end, so a short list fails the checks below instead of crashing.
        QCOMPARE(listed.value(0).stableName, QString());
        QCOMPARE(listed.value(1).stableName, ftdi);
        QCOMPARE(listed.value(2).stableName, cp210x);
        // Just the link's file name is shown in the brackets, not its folder. The comparison stops
        // after three entries, as simulated boards running on the machine may follow them.
        QCOMPARE(listEntries(dialog.portBox()).mid(0, 3),
                 (QStringList{"ttyS0",
                              "ttyUSB0 [usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0] — FT232R "
                              "USB UART (FTDI)",
                              "ttyUSB1 [usb-Silicon_Labs_CP2102_0001-if00-port0] — CP2102 USB to "
                              "UART Bridge Controller (Silicon Labs)"}));
        // The device name stays what an entry stands for.
        QCOMPARE(portNames(dialog.portBox()).mid(0, 3),
                 (QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"}));
    }

    // The entries show the adapters; the port name stays what is preselected and used.
    void adaptersAreToldApart() {
        setSystemPortsForTests(twoAdapters);
        PortSettings present;
        present.portName = QStringLiteral("ttyUSB1");
        PortSettingsDialog dialog(present);
        setSystemPortsForTests(nullptr);
        QComboBox* port = dialog.portBox();

        const QStringList names = portNames(port);
        QCOMPARE(names.mid(0, 3), (QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"}));
        QCOMPARE(listEntries(port).mid(0, 3),
                 (QStringList{"ttyS0", "ttyUSB0 — FT232R USB UART (FTDI)",
                              "ttyUSB1 — CP2102 USB to UART Bridge Controller (Silicon Labs)"}));
        // ttyUSB1 comes first in the unsorted list and third after sorting, so index 2 shows that
        // the port is matched by name after the sort.
        QCOMPARE(port->currentIndex(), 2);
        QCOMPARE(dialog.chosenSettings().portName, QStringLiteral("ttyUSB1"));

        port->setCurrentIndex(1);
        QCOMPARE(dialog.chosenSettings().portName, QStringLiteral("ttyUSB0"));
        // Text typed over a chosen entry is a port name of its own.
        port->setEditText(QStringLiteral("/dev/ttyACM0"));
        // setEditText() leaves the current index on ttyUSB0, so the result has to come from the
        // typed text and not from the data of the current entry.
        QCOMPARE(dialog.chosenSettings().portName, QStringLiteral("/dev/ttyACM0"));
    }

    // The port named on the command line is listed once, whether the system lists it or not,
    // and preselected.
    void commandLinePortIsListed_data() {
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown to the system") << "/dev/pts/9";
        QTest::newRow("listed by the system") << "ttyUSB0";
    }
    void commandLinePortIsListed() {
        QFETCH(QString, named);
        setSystemPortsForTests(twoAdapters);
        // Kept outside any one dialog, so it must be cleared again or the second dialog below
        // would list the port too.
        PortSettingsDialog::setCommandLinePort(named);
        PortSettings present;
        present.portName = named;
        PortSettingsDialog dialog(present);
        PortSettingsDialog::setCommandLinePort(QString());
        setSystemPortsForTests(nullptr);

        // In the "ttyUSB0" row both the system and the command line supply the name, and it still
        // has to appear once.
        QCOMPARE(portNames(dialog.portBox()).count(named), 1);
        QVERIFY(dialog.portBox()->currentIndex() >= 0);
        QCOMPARE(dialog.chosenSettings().portName, named);
        // Without the option the list is as before: no entry for it, nothing preselected.
        setSystemPortsForTests(twoAdapters);
        PortSettings start;
        start.portName = QStringLiteral("/dev/pts/9");
        // Built with the same fake system ports but no command line port: a present port that is
        // not in the list gets no entry of its own.
        PortSettingsDialog plain(start);
        setSystemPortsForTests(nullptr);
        QVERIFY(!portNames(plain.portBox()).contains(QStringLiteral("/dev/pts/9")));
        QCOMPARE(plain.portBox()->currentIndex(), -1);
    }

    void presentSettingsArePreselected() {
        PortSettings present;
        present.baudRate = 115200;
        present.dataBits = 7;
        present.stopBits = PortSettings::StopBits::OneAndHalf;
        present.parity = PortSettings::Parity::Mark;
        // These four values are the combination the dialog shows as "Software".
        present.flow = {false, false, true, true};
        PortSettingsDialog dialog(present);
        const QMap<QString, QComboBox*> lists = listsByLabel(dialog);
        QCOMPARE(lists["Baud rate"]->currentText(), QStringLiteral("115200"));
        QCOMPARE(lists["Data bits"]->currentText(), QStringLiteral("7"));
        QCOMPARE(lists["Stop bits"]->currentText(), QStringLiteral("1.5"));
        QCOMPARE(lists["Parity"]->currentText(), QStringLiteral("Mark"));
        QCOMPARE(lists["Flow control"]->currentText(), QStringLiteral("Software"));
        // Left as they are, the choices give back the same settings.
        present.portName.clear();
        // Compares the whole settings at once. The name is cleared first because the start port is
        // not in the list, so the port field is empty and gives back an empty name.
        QCOMPARE(dialog.chosenSettings(), present);
    }

    void choicesAreTakenOverAllAtOnce() {
        PortSettings present;
        present.flow = {true, false, false, true}; // matches no fixed choice
        PortSettingsDialog dialog(present);
        const QMap<QString, QComboBox*> lists = listsByLabel(dialog);
        QCOMPARE(lists["Flow control"]->currentText(), QStringLiteral("Custom"));

        // A device path typed into the port field becomes the port name.
        dialog.portBox()->setEditText(QStringLiteral("/dev/pts/42"));
        lists["Baud rate"]->setCurrentText(QStringLiteral("19200"));
        lists["Data bits"]->setCurrentText(QStringLiteral("6"));
        lists["Stop bits"]->setCurrentText(QStringLiteral("2"));
        lists["Parity"]->setCurrentText(QStringLiteral("Odd"));
        // One call collects all the choices. Nothing done to the lists changes the settings the
        // dialog was built from.
        PortSettings chosen = dialog.chosenSettings();
        QCOMPARE(chosen.portName, QStringLiteral("/dev/pts/42"));
        QCOMPARE(chosen.effectiveBaudRate(), 19200);
        QCOMPARE(chosen.dataBits, 6);
        QCOMPARE(chosen.stopBits, PortSettings::StopBits::Two);
        QCOMPARE(chosen.parity, PortSettings::Parity::Odd);
        QCOMPARE(chosen.flow, present.flow); // "Custom" keeps the flow settings
        // No list in the dialog covers this one, so it has to come through unchanged.
        QVERIFY(chosen.dtr);

        lists["Flow control"]->setCurrentText(QStringLiteral("None"));
        lists["Baud rate"]->setCurrentText(QStringLiteral("Custom"));
        chosen = dialog.chosenSettings();
        // A fixed choice replaces all flow settings, including the unusual ones that "Custom" kept
        // until now.
        QCOMPARE(chosen.flow, PortSettings::Flow{});
        // "Custom" does not keep the 19200 chosen just before; the rate in effect is 9600.
        QCOMPARE(chosen.effectiveBaudRate(), 9600);
    }

    void portFieldHasTheFocusWhenShown() {
        PortSettingsDialog dialog{PortSettings()};
        dialog.show();
        // No widget has the focus until the window is active, so the check has to wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* focus = QApplication::focusWidget();
        // The port list can be typed into and so has a line edit inside; the focus may be reported
        // on either of the two.
        QVERIFY(focus == dialog.portBox() || focus == dialog.portBox()->lineEdit());
    }
};

// Creates a QApplication, which widgets need. The moc output is included below because the class
// with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(PortSettingsDialogTest)
#include "port_settings_dialog_test.moc"
