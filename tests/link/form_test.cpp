// Opening and closing the board's port, the firmware version and the link-check byte,
// through the window, against the far end of a real pseudo-terminal.

#include "app/tform1.h"
#include "cpu_time.h"
#include "dialog_recorder.h"
#include "link/exchange_port.h"
#include "link/packet_collector.h"
#include "link/serial_port_link.h"
#include "monitor/exchange_log_widget.h"
#include "pty_peer.h"
#include "window_texts.h"
#include "window_timers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

QList<QCheckBox*> closedBoxes(TForm1& form) {
    return {form.CheckBox3, form.CheckBox1, form.CheckBox9, form.CheckBox10};
}

} // namespace

class LinkFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<DialogRecorder> dialogs;
    std::unique_ptr<TForm1> form;
    QByteArray versionReply;

    // The window on the real serial port; the dialog's OK chooses the pseudo-terminal.
    void makeForm() {
        form = std::make_unique<TForm1>();
        stopTimers(*form);
    }

    // Clicks the way the user does, so that errors go to the error display.
    void openPort() {
        form->Button2->click();
        QVERIFY(form->ComPort1->connected());
    }

private slots:
    void init() {
        peer = std::make_unique<PtyPeer>();
        versionReply = fullVersionReply("V2.07|");
        peer->setResponder([this](const QByteArray& request) {
            return request == "TC" ? versionReply : QByteArray();
        });
        dialogs = std::make_unique<DialogRecorder>();
        dialogs->choosePortSettings = [this](PortSettings& s) { s.portName = peer->slavePath(); };
        makeForm();
    }
    void cleanup() {
        form.reset();
        dialogs.reset();
        peer.reset();
    }

    void startState() {
        QVERIFY(!form->ComPort1->connected());
        QCOMPARE(form->ComPort1->settings(), PortSettings());
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(form->Button1->isEnabled());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAtStart);
        QCOMPARE(form->ComDataPacket1->packetSize(), 200);
    }

    void openWithOk() {
        openPort();
        QCOMPARE(dialogs->portDialogs.size(), 1);
        QCOMPARE(dialogs->portDialogs[0], PortSettings());
        QCOMPARE(form->ComPort1->settings().portName, peer->slavePath());
        QCOMPARE(peer->requests(), QByteArrayList{"TC"});
        QCOMPARE(form->StaticText14->text(), QStringLiteral("V2.07"));
        QCOMPARE(form->Memo1->lines(), QStringList{"V2.07"});
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(form->Button1->isEnabled());
        QVERIFY(dialogs->errors.isEmpty());
    }

    // Cancel opens the port with the settings it already has, and still asks for the version.
    void openWithCancelUsesThePreviousSettings() {
        openPort();
        form->Button1->click();
        QVERIFY(!form->ComPort1->connected());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);

        dialogs->acceptPortDialog = false;
        versionReply = fullVersionReply("V3|");
        openPort();
        QCOMPARE(dialogs->portDialogs.size(), 2);
        QCOMPARE(dialogs->portDialogs[1].portName, peer->slavePath());
        QCOMPARE(peer->requests(), (QByteArrayList{"TC", "TC"}));
        QCOMPARE(form->StaticText14->text(), QStringLiteral("V3"));
        QCOMPARE(form->Memo1->lines(), (QStringList{"V2.07", "V3"}));
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(form->Button1->isEnabled());
    }

    // Cancel on the first open keeps "COM5", which this system does not have.
    void cancelAtStartOpensCom5() {
        dialogs->acceptPortDialog = false;
        form->Button2->click();
        QCOMPARE(dialogs->errors,
                 QStringList{"Unable to open com port (win error code: 2)\n"
                             "Устройство /dev/COM5 не найдено. Проверьте, подключён ли адаптер "
                             "USB."});
        QCOMPARE(form->ComPort1->settings().portName, QStringLiteral("COM5"));
        QVERIFY(!form->ComPort1->connected());
    }

    void versionCut_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("ABC|xyz") << fullVersionReply("ABC|xyz") << QStringLiteral("ABC")
                                 << QStringList{"ABC"};
        QTest::newRow("abc, no bar")
            << fullVersionReply("abc") << kVersionCaptionAtStart << QStringList();
        QTest::newRow("bar alone") << fullVersionReply("|") << QString() << QStringList{QString()};
        QTest::newRow("A|B|") << fullVersionReply("A|B|") << QStringLiteral("A")
                              << QStringList{"A"};
        QTest::newRow("NUL before the bar") << fullVersionReply(QByteArray("AB\0C|", 5))
                                            << QStringLiteral("AB") << QStringList{"AB"};
        QTest::newRow("Windows-1251")
            << fullVersionReply("\xC2\xE5\xF0 1.2|") << QStringLiteral("Вер 1.2")
            << QStringList{QStringLiteral("Вер 1.2")};
    }

    void versionCut() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, caption);
        QFETCH(QStringList, log);
        versionReply = reply;
        openPort();
        QCOMPARE(form->StaticText14->text(), caption);
        QCOMPARE(form->Memo1->lines(), log);
        QVERIFY(!form->Button2->isEnabled());
        // A board that answered anything, a version or not, is there: nothing to report.
        QVERIFY(dialogs->messages.isEmpty());
    }

    // A board that does not answer: the query waits out its read, leaves the caption as it
    // was after the close and logs nothing; the open still completes.
    void silentBoardAfterAClose() {
        form->Button1->click();
        versionReply.clear();
        QElapsedTimer clock;
        clock.start();
        openPort();
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 2568 && elapsed < 4000, qPrintable(QString::number(elapsed)));
        QCOMPARE(peer->requests(), QByteArrayList{"TC"});
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);
        QVERIFY(form->Memo1->lines().isEmpty());
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(form->Button1->isEnabled());
        // ... and says once, naming the port, that nothing came back.
        QCOMPARE(dialogs->messages, QStringList{silentBoardText(peer->slavePath())});
    }

    void linkCheckSendsOneByte() {
        openPort();
        QVERIFY(peer->waitForBytes(2, 1000));
        const QStringList logBefore = form->Memo1->lines();
        form->Button4->click();
        QVERIFY(peer->waitForBytes(3, 1000));
        QVERIFY(!peer->waitForBytes(4, 150));
        QCOMPARE(peer->received(), QByteArray("TC1"));
        QCOMPARE(form->Memo1->lines(), logBefore);
        QVERIFY(dialogs->messages.isEmpty());
    }

    void linkCheckOnAClosedPortWarnsOnly() {
        form->CheckBox1->setChecked(true);
        form->Button4->click();
        QCOMPARE(dialogs->messages, QStringList{kNotConnectedWarning});
        QVERIFY(form->CheckBox1->isChecked());
        QVERIFY(peer->received().isEmpty());
        QVERIFY(dialogs->errors.isEmpty());
    }

    void closeOnAClosedPort() {
        for (QCheckBox* box : closedBoxes(*form))
            box->setChecked(true);
        form->CheckBox8->setChecked(true);
        form->Button1->click();
        for (QCheckBox* box : closedBoxes(*form))
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        QVERIFY(form->CheckBox8->isChecked());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(!form->Button1->isEnabled());
        QVERIFY(dialogs->errors.isEmpty());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void closeOnAnOpenPortSendsNothing() {
        openPort();
        QVERIFY(peer->waitForBytes(2, 1000));
        form->CheckBox1->setChecked(true);
        form->Button1->click();
        QVERIFY(!form->ComPort1->connected());
        QVERIFY(!form->CheckBox1->isChecked());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(!form->Button1->isEnabled());
        QVERIFY(!peer->waitForBytes(3, 100));
        // The closed port really is closed: the link check now only warns.
        form->Button4->click();
        QCOMPARE(dialogs->messages, QStringList{kNotConnectedWarning});
    }

    void openOfAMissingPort() {
        dialogs->choosePortSettings = [](PortSettings& s) {
            s.portName = QStringLiteral("/dev/vantrel-no-such-port");
        };
        form->Button1->click();
        form->Button2->click();
        QCOMPARE(dialogs->errors,
                 QStringList{"Unable to open com port (win error code: 2)\n"
                             "Устройство /dev/vantrel-no-such-port не найдено. Проверьте, "
                             "подключён ли адаптер USB."});
        QVERIFY(!form->ComPort1->connected());
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(!form->Button1->isEnabled());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);
        QVERIFY(peer->requests().isEmpty());
    }

    // Each way an open can fail: the error box keeps the original text as its first line and
    // says on the second which port it was and what happened, and the port stays closed.
    void openFailuresSayWhatHappened_data() {
        QTest::addColumn<QString>("portName"); // "pty": the pseudo-terminal
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<bool>("heldByAnother");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port chosen")
            << QString() << 8 << false
            << QStringLiteral("Unable to open com port (win error code: 2)\n"
                              "Порт не выбран. Выберите его в поле «Port» окна настроек.");
        QTest::newRow("not a serial device")
            << QStringLiteral("/dev/null") << 8 << false
            << QStringLiteral("Unable to open com port (win error code: 25)\n"
                              "/dev/null не является последовательным портом.");
        QTest::newRow("setting refused")
            << QStringLiteral("pty") << 7 << false
            << QStringLiteral("SetCommState function failed (win error code: 22)\n"
                              "Устройство %1 не принимает настройку «Data bits: 7». "
                              "Выберите другое значение в окне настроек.");
        QTest::newRow("held by another port")
            << QStringLiteral("pty") << 8 << true
            << QStringLiteral("Unable to open com port (win error code: 16)\n"
                              "Порт %1 уже открыт программой link_form_test (pid %2).");
    }

    void openFailuresSayWhatHappened() {
        QFETCH(QString, portName);
        QFETCH(int, dataBits);
        QFETCH(bool, heldByAnother);
        QFETCH(QString, message);
        if (portName == QLatin1String("pty")) {
            portName = peer->slavePath();
            message = message.arg(portName);
            if (heldByAnother)
                message = message.arg(QCoreApplication::applicationPid());
        }
        std::unique_ptr<ExchangePort> holder;
        if (heldByAnother) {
            holder = std::make_unique<SerialPortLink>();
            PortSettings s;
            s.portName = portName;
            holder->setSettings(s);
            holder->open();
        }
        dialogs->choosePortSettings = [&](PortSettings& s) {
            s.portName = portName;
            s.dataBits = dataBits;
        };
        form->Button1->click();
        form->Button2->click();
        QCOMPARE(dialogs->errors, QStringList{message});
        QVERIFY(!form->ComPort1->connected());
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(peer->requests().isEmpty());
    }

    // 450 characters while the window is idle: two packets of 200, 50 kept across a close
    // and the next open.
    void idleInputGoesToThePacketCollector() {
        openPort();
        QSignalSpy packets(form->ComDataPacket1, &PacketCollector::packet);
        QByteArray burst;
        for (int i = 0; i < 450; ++i)
            burst += char('A' + i % 26);
        peer->send(burst);
        QTRY_COMPARE(packets.count(), 2);
        QTRY_COMPARE(form->ComDataPacket1->buffered().size(), 50);
        QCOMPARE(packets[0][0].toByteArray(), burst.left(200));
        QCOMPARE(packets[1][0].toByteArray(), burst.mid(200, 200));
        QCOMPARE(form->ComDataPacket1->buffered(), burst.mid(400));

        form->Button1->click();
        openPort();
        QTest::qWait(50);
        QCOMPARE(form->ComDataPacket1->buffered(), burst.mid(400));
        QCOMPARE(packets.count(), 2);
    }

    // A reply that comes while the window is idle is gone before the next read.
    void lateReplyIsGoneBeforeTheNextRead() {
        openPort();
        peer->send("12345");
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(form->ComPort1->read(40), QByteArray());
        QVERIFY(clock.elapsed() >= 408);
        QCOMPARE(form->ComDataPacket1->buffered(), QByteArray("12345"));
    }

    // The adapter vanishes while the window is idle: one report, the port closed as the close
    // button does, Button2 enabled, and no core kept busy.
    void vanishedDeviceWhileIdle() {
        openPort();
        form->CheckBox1->setChecked(true);
        peer->hangUp();
        QTRY_VERIFY(!form->ComPort1->connected());
        QCOMPARE(dialogs->errors, QStringList{deviceGoneText("ReadFile", peer->slavePath())});
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(!form->Button1->isEnabled());
        QVERIFY(!form->CheckBox1->isChecked());
        QCOMPARE(form->StaticText14->text(), kVersionCaptionAfterClose);

        const double cpuBefore = processCpuSeconds();
        QTest::qWait(1000);
        const double cpu = processCpuSeconds() - cpuBefore;
        QVERIFY2(cpu < 0.3, qPrintable(QStringLiteral("%1 s of CPU in 1 s idle").arg(cpu)));
        QCOMPARE(dialogs->errors.size(), 1);

        // The link check now meets a closed port.
        form->Button4->click();
        QCOMPARE(dialogs->messages, QStringList{kNotConnectedWarning});
        QCOMPARE(dialogs->errors.size(), 1);
    }

    // The adapter vanishes while a handler reads: the handler's failure is the one report.
    void vanishedDeviceDuringAHandlersRead() {
        openPort();
        // The next "TC" gets no answer: the far end goes away while the query reads.
        versionReply.clear();
        std::thread board([this] {
            if (peer->waitForRequests(2, 2000))
                peer->hangUp();
        });
        QElapsedTimer clock;
        clock.start();
        form->Button11->click();
        board.join();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(dialogs->errors, QStringList{deviceGoneText("ReadFile", peer->slavePath())});
        QVERIFY(!form->ComPort1->connected());
        QVERIFY(form->Button2->isEnabled());
        QVERIFY(!form->Button1->isEnabled());
        QTest::qWait(200);
        QCOMPARE(dialogs->errors.size(), 1);
    }
};

QTEST_MAIN(LinkFormTest)
#include "form_test.moc"
