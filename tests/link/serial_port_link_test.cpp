// The real serial port against the far end of a pseudo-terminal: line settings, the
// exchange operations with their timing, the idle drain, open failures, a vanished device.

#include "all_bytes.h"
#include "cpu_time.h"
#include "error_of.h"
#include "link/serial_port_link.h"
#include "pty_peer.h"
#include "window_texts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Lets the peer's bytes reach the port's input queue without running the event loop, as
// happens while a handler is busy.
void letBytesSettle() {
    std::this_thread::sleep_for(50ms);
}

// The text of every unreadInput emitted so far, joined.
QByteArray drained(const QSignalSpy& spy) {
    QByteArray bytes;
    for (const QList<QVariant>& args : spy)
        bytes += args.at(0).toByteArray();
    return bytes;
}

} // namespace

class SerialPortLinkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<SerialPortLink> link;

    void openLink(PortSettings settings = PortSettings()) {
        settings.portName = peer->slavePath();
        link->setSettings(settings);
        const QString error = errorOf([&] { link->open(); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(link->connected());
    }

    // The open as an ordinary user without groups (the superuser may open anything): its
    // error text, or a null text when this process cannot become one.
    static QString openAsAnOrdinaryUser(const QString& path) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return QString();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20); // never leave the test waiting on a stuck child
            ::close(pipeFds[0]);
            QByteArray text = "\x01";
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                SerialPortLink other;
                PortSettings s;
                s.portName = path;
                other.setSettings(s);
                text = errorOf([&] { other.open(); }).toUtf8();
            }
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], text.constData(), text.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        QByteArray text;
        char buffer[1024];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
        return text == "\x01" ? QString() : QString::fromUtf8(text);
    }

    termios deviceSettings() {
        termios tio{};
        const int fd = ::open(QFile::encodeName(peer->slavePath()).constData(),
                              O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::tcgetattr(fd, &tio);
            ::close(fd);
        }
        return tio;
    }

private slots:
    void init() {
        peer = std::make_unique<PtyPeer>();
        link = std::make_unique<SerialPortLink>();
    }
    void cleanup() {
        link.reset();
        peer.reset();
    }

    void startsClosedWithTheBoardsSettings() {
        QVERIFY(!link->connected());
        QCOMPARE(link->settings(), PortSettings());
        QCOMPARE(link->settings().portName, QStringLiteral("COM5"));
        // Closing a port that was never opened is no error.
        link->close();
        QVERIFY(!link->connected());
    }

    void lineSettingsReachTheDevice_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("flow");
        QTest::addColumn<speed_t>("speed");
        QTest::addColumn<tcflag_t>("cflagSet");
        QTest::addColumn<tcflag_t>("cflagClear");
        QTest::addColumn<tcflag_t>("iflagSet");
        QTest::addColumn<tcflag_t>("iflagClear");
        // The dialog's indices: baud 7 = 9600, data 3 = 8 bits, parity 0 = None, stop 0 = 1,
        // flow 2 = None.
        QTest::newRow("start: 9600 8N1, no flow control")
            << 7 << 3 << 0 << 0 << 2 << speed_t(B9600) << tcflag_t(CS8 | CREAD | CLOCAL)
            << tcflag_t(PARENB | CSTOPB | CRTSCTS) << tcflag_t(0) << tcflag_t(IXON | IXOFF | INPCK);
        QTest::newRow("19200 8N2, hardware flow")
            << 9 << 3 << 0 << 2 << 0 << speed_t(B19200) << tcflag_t(CS8 | CSTOPB | CRTSCTS)
            << tcflag_t(PARENB) << tcflag_t(0) << tcflag_t(IXON | IXOFF);
        QTest::newRow("115200 8N1, software flow")
            << 13 << 3 << 0 << 0 << 1 << speed_t(B115200) << tcflag_t(CS8)
            << tcflag_t(CSTOPB | CRTSCTS) << tcflag_t(IXON | IXOFF) << tcflag_t(0);
    }

    void lineSettingsReachTheDevice() {
        QFETCH(int, baud);
        QFETCH(int, dataBits);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(int, flow);
        QFETCH(speed_t, speed);
        QFETCH(tcflag_t, cflagSet);
        QFETCH(tcflag_t, cflagClear);
        QFETCH(tcflag_t, iflagSet);
        QFETCH(tcflag_t, iflagClear);
        PortSettings s;
        applyChoices(s, s.portName, baud, dataBits, stopBits, parity, flow);
        openLink(s);
        const termios tio = deviceSettings();
        QCOMPARE(::cfgetospeed(&tio), speed);
        QCOMPARE(tio.c_cflag & CSIZE, cflagSet & CSIZE);
        QCOMPARE(tio.c_cflag & (cflagSet & ~CSIZE), cflagSet & ~CSIZE);
        QCOMPARE(tio.c_cflag & cflagClear, tcflag_t(0));
        QCOMPARE(tio.c_iflag & iflagSet, iflagSet);
        QCOMPARE(tio.c_iflag & iflagClear, tcflag_t(0));
        // Raw line: nothing translated or echoed, NUL kept.
        QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | PARMRK), tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    }

    void everyBaudRateOfTheDialogOpens() {
        for (int baud = 0; baud < baudRateChoices().size(); ++baud) {
            PortSettings s;
            applyChoices(s, s.portName, baud, 3, 0, 0, 2);
            s.portName = peer->slavePath();
            link->setSettings(s);
            const QString error = errorOf([&] { link->open(); });
            QVERIFY2(error.isEmpty(), qPrintable(baudRateChoices().at(baud) + ": " + error));
            link->close();
        }
    }

    // A pseudo-terminal has no parity and always 8 data bits, as an adapter may lack a
    // setting: the open fails, names the setting as the dialog does, and leaves the device
    // free.
    void lineSettingsTheDeviceRefuses_data() {
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<QString>("refused");
        QTest::newRow("7 data bits") << 2 << 0 << QStringLiteral("Data bits: 7");
        QTest::newRow("even parity") << 3 << 2 << QStringLiteral("Parity: Even");
    }

    void lineSettingsTheDeviceRefuses() {
        QFETCH(int, dataBits);
        QFETCH(int, parity);
        QFETCH(QString, refused);
        PortSettings s;
        applyChoices(s, peer->slavePath(), 7, dataBits, 0, parity, 2);
        link->setSettings(s);
        QCOMPARE(errorOf([&] { link->open(); }),
                 QStringLiteral("SetCommState function failed (win error code: 22)\n"
                                "Устройство %1 не принимает настройку «%2». Выберите другое "
                                "значение в окне настроек.")
                     .arg(peer->slavePath(), refused));
        QVERIFY(!link->connected());
        openLink();
    }

    // A read up to N: at once with what waits, else until N have come or 10 x N + 10 ms.
    void readReturnsAtOnceWithWhatIsWaiting() {
        openLink();
        peer->send("0123456789");
        letBytesSettle();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link->read(4), QByteArray("0123"));
        QCOMPARE(link->read(40), QByteArray("456789"));
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));

        // What a read left over and what came since wait together for the next read.
        QCOMPARE(link->read(2), QByteArray());
        peer->send("0123456789");
        letBytesSettle();
        QCOMPARE(link->read(4), QByteArray("0123"));
        peer->send("abcdef");
        letBytesSettle();
        clock.restart();
        QCOMPARE(link->read(10), QByteArray("456789abcd"));
        QCOMPARE(link->read(40), QByteArray("ef"));
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    }

    void readWaitsUntilNHaveCome() {
        openLink();
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);
        // The reply comes in two pieces while the read waits; neither may go to the drain.
        std::thread board([&] {
            std::this_thread::sleep_for(60ms);
            peer->send("0123456789");
            std::this_thread::sleep_for(100ms);
            peer->send(QByteArray(30, 'x'));
        });
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply = link->read(40);
        const qint64 elapsed = clock.elapsed();
        board.join();
        QCOMPARE(reply, QByteArray("0123456789") + QByteArray(30, 'x'));
        QVERIFY2(elapsed >= 150 && elapsed < 400, qPrintable(QString::number(elapsed)));
        QTest::qWait(50);
        QCOMPARE(unread.count(), 0);
    }

    void shortReadEndsAtItsTimeout_data() {
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QByteArray>("sentMidway");
        QTest::newRow("4, nothing comes") << 4 << QByteArray();
        QTest::newRow("40, two characters come while waiting") << 40 << QByteArray("ab");
        QTest::newRow("40, a NUL comes while waiting") << 40 << QByteArray("\0", 1);
    }

    void shortReadEndsAtItsTimeout() {
        QFETCH(int, maxChars);
        QFETCH(QByteArray, sentMidway);
        openLink();
        const int timeout = 10 * maxChars + 10;
        std::thread board([&] {
            if (sentMidway.isEmpty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout / 4));
            peer->send(sentMidway);
        });
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply = link->read(maxChars);
        const qint64 elapsed = clock.elapsed();
        board.join();
        QCOMPARE(reply, sentMidway);
        QVERIFY2(elapsed >= timeout - 2 && elapsed < timeout + 500,
                 qPrintable(QString::number(elapsed)));
        QVERIFY(link->connected());
    }

    void readOfNothingReturnsAtOnceWithoutTakingInput() {
        // On a closed port too: it never touches the port.
        QCOMPARE(link->read(0), QByteArray());
        openLink();
        peer->send("abc");
        letBytesSettle();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link->read(0), QByteArray());
        QCOMPARE(link->read(3), QByteArray("abc"));
        QVERIFY(clock.elapsed() < 30);
    }

    void writesSendExactlyTheirBytes() {
        openLink();
        link->writeText(QStringLiteral("TC"));
        QVERIFY(peer->waitForBytes(2, 1000));
        link->writeBytes(allBytes());
        QVERIFY(peer->waitForBytes(2 + 256, 1000));
        link->writeText(QStringLiteral("Вер|"));
        link->writeBytes(QByteArray());
        QVERIFY(peer->waitForBytes(2 + 256 + 4, 1000));
        QVERIFY(!peer->waitForBytes(2 + 256 + 5, 100));
        QCOMPARE(peer->received(), QByteArray("TC") + allBytes() + QByteArray("\xC2\xE5\xF0|"));
    }

    void transfersOnAClosedPortFail() {
        QCOMPARE(errorOf([&] { link->writeText(QStringLiteral("TC")); }),
                 QStringLiteral("WriteFile function failed (win error code: 9)\n"
                                "Порт /dev/COM5 не открыт."));
        PortSettings unnamed;
        unnamed.portName.clear();
        link->setSettings(unnamed);
        QCOMPARE(errorOf([&] { link->read(4); }),
                 QStringLiteral("ReadFile function failed (win error code: 9)\nПорт не открыт."));
    }

    void openFailures_data() {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such device")
            << QStringLiteral("/dev/vantrel-no-such-port")
            << QStringLiteral("Unable to open com port (win error code: 2)\n"
                              "Устройство /dev/vantrel-no-such-port не найдено. Проверьте, "
                              "подключён ли адаптер USB.");
        QTest::newRow("no such name in /dev")
            << QStringLiteral("ttyVantrelMissing")
            << QStringLiteral("Unable to open com port (win error code: 2)\n"
                              "Устройство /dev/ttyVantrelMissing не найдено. Проверьте, "
                              "подключён ли адаптер USB.");
        QTest::newRow("empty name")
            << QString()
            << QStringLiteral("Unable to open com port (win error code: 2)\n"
                              "Порт не выбран. Выберите его в поле «Port» "
                              "окна настроек.");
        QTest::newRow("no terminal")
            << QStringLiteral("/dev/null")
            << QStringLiteral("Unable to open com port (win error code: 25)\n"
                              "/dev/null не является последовательным портом.");
        // Held by another port object of this program, with its lock on the device.
        QTest::newRow("port in use")
            << QStringLiteral("busy")
            << QStringLiteral("Unable to open com port (win error code: 16)\n"
                              "Порт %1 уже открыт программой link_serial_port_link_test (pid %2).");
    }

    void openFailures() {
        QFETCH(QString, portName);
        QFETCH(QString, message);
        SerialPortLink holder;
        if (portName == QLatin1String("busy")) {
            PortSettings s;
            s.portName = peer->slavePath();
            holder.setSettings(s);
            QCOMPARE(errorOf([&] { holder.open(); }), QString());
            portName = peer->slavePath();
            message = message.arg(portName).arg(QCoreApplication::applicationPid());
        }
        PortSettings s;
        s.portName = portName;
        link->setSettings(s);
        QCOMPARE(errorOf([&] { link->open(); }), message);
        QVERIFY(!link->connected());
        if (holder.connected()) {
            // The program that holds the port is not disturbed.
            holder.writeText(QStringLiteral("ok"));
            QVERIFY(peer->waitForBytes(2, 1000));
        }
    }

    // Another program holds the port: the error names it and its process, as the system
    // tells them; once it has let go, the port opens.
    void openOfAPortAnotherProgramHolds() {
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        int release[2];
        QCOMPARE(::pipe(release), 0);
        const QByteArray path = QFile::encodeName(peer->slavePath());
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20); // never leave a stuck child behind
            ::close(ready[0]);
            ::close(release[1]);
            SerialPortLink other;
            PortSettings s;
            s.portName = QFile::decodeName(path);
            other.setSettings(s);
            const char opened = errorOf([&] { other.open(); }).isEmpty() ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &opened, 1);
            char c;
            [[maybe_unused]] const ssize_t m = ::read(release[0], &c, 1); // until released
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char opened = 0;
        QCOMPARE(::read(ready[0], &opened, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(opened, '1');

        PortSettings s;
        s.portName = peer->slavePath();
        link->setSettings(s);
        const QString message = errorOf([&] { link->open(); });
        ::close(release[1]);
        ::waitpid(child, nullptr, 0);
        QCOMPARE(message, QStringLiteral("Unable to open com port (win error code: 16)\n"
                                         "Порт %1 уже открыт программой link_serial_port_link_test "
                                         "(pid %2).")
                              .arg(peer->slavePath())
                              .arg(child));
        // Let go: the port opens.
        openLink();
    }

    // A port the system refuses: the second line says how to get access to it. Joining the
    // device's group helps only when that group may read and write it and is not root;
    // otherwise the device's permissions must change.
    void openRefusedByTheSystemTellsHowToGetAccess_data() {
        QTest::addColumn<unsigned>("groupBits");
        QTest::addColumn<QString>("group"); // empty: the device keeps its own
        QTest::addColumn<bool>("joiningHelps");
        QTest::newRow("group without access") << 0u << QString() << false;
        QTest::newRow("group dialout may use it") << 6u << QStringLiteral("dialout") << true;
        QTest::newRow("group dialout may only write") << 2u << QStringLiteral("dialout") << false;
        QTest::newRow("group root may use it") << 6u << QStringLiteral("root") << false;
    }

    void openRefusedByTheSystemTellsHowToGetAccess() {
        QFETCH(unsigned, groupBits);
        QFETCH(QString, group);
        QFETCH(bool, joiningHelps);
        const QByteArray path = QFile::encodeName(peer->slavePath());
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        const bool superuser = ::geteuid() == 0;
        gid_t gid = st.st_gid;
        if (!group.isEmpty()) {
            const struct group* g = ::getgrnam(group.toLocal8Bit().constData());
            if (!g)
                QSKIP("no such group here");
            gid = g->gr_gid;
        }
        if (::chown(path.constData(), uid_t(-1), gid) != 0)
            QSKIP("cannot give the device that group here");
        // The owner (this user, unless it is the superuser, who opens as another user below)
        // may not use the device, so that the group's bits decide.
        const mode_t mode = (superuser ? 0600 : 0) | (groupBits << 3);
        QCOMPARE(::chmod(path.constData(), mode), 0);
        const QString message =
            superuser ? openAsAnOrdinaryUser(peer->slavePath()) : errorOf([&] { link->open(); });
        ::chown(path.constData(), uid_t(-1), st.st_gid);
        ::chmod(path.constData(), st.st_mode & 07777);
        if (message.isNull())
            QSKIP("cannot become an ordinary user here");

        const QString groupName = QString::fromLocal8Bit(::getgrgid(gid)->gr_name);
        const QString expected =
            joiningHelps ? QStringLiteral("Нет доступа к %1: добавьте пользователя в группу %2 "
                                          "(sudo usermod -aG %2 $USER) и войдите в систему заново.")
                               .arg(peer->slavePath(), groupName)
                         : QStringLiteral("Нет доступа к %1: права на устройство должен изменить "
                                          "администратор (например, правилом udev).")
                               .arg(peer->slavePath());
        QCOMPARE(message,
                 QStringLiteral("Unable to open com port (win error code: 13)\n") + expected);
    }

    // Characters that arrive while no handler runs are taken off the port, so a later read
    // does not see them.
    void idleInputIsDrained() {
        openLink();
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);
        peer->send("late reply");
        QTRY_COMPARE(drained(unread), QByteArray("late reply"));
        peer->send(QByteArray(3000, 'z'));
        QTRY_COMPARE(drained(unread).size(), 10 + 3000);
        QCOMPARE(link->read(4), QByteArray());
    }

    // What a handler's reads leave waiting is the next read's while the handler runs, and
    // goes to the drain once the window is idle again.
    void leftoverOfAReadGoesToTheDrainOnceIdle() {
        openLink();
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);
        peer->send("0123456789");
        letBytesSettle();
        QCOMPARE(link->read(4), QByteArray("0123"));
        QCOMPARE(link->read(4), QByteArray("4567"));
        QCOMPARE(unread.count(), 0);
        QTRY_COMPARE(drained(unread), QByteArray("89"));
        QCOMPARE(link->read(4), QByteArray());
    }

    // A handler that only writes (the link-check byte) leaves what came meanwhile to the
    // drain as well.
    void inputThatCameDuringAWriteGoesToTheDrainOnceIdle() {
        openLink();
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);
        peer->send("xyz");
        letBytesSettle();
        link->writeBytes("1");
        QVERIFY(peer->waitForBytes(1, 1000));
        QTRY_COMPARE(drained(unread), QByteArray("xyz"));
        QCOMPARE(link->read(4), QByteArray());
    }

    void closeDropsWaitingInputAndOpensAgain() {
        openLink();
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);
        peer->send("stale");
        letBytesSettle();
        link->close();
        QVERIFY(!link->connected());
        link->close();
        link->open();
        QVERIFY(link->connected());
        link->open(); // already connected: changes nothing
        QVERIFY(link->connected());
        QTest::qWait(50);
        QCOMPARE(unread.count(), 0);
        QCOMPARE(link->read(5), QByteArray());
        link->writeText(QStringLiteral("TC"));
        QVERIFY(peer->waitForBytes(2, 1000));
        QCOMPARE(peer->received(), QByteArray("TC"));
    }

    // The adapter goes away while the window is idle: the port closes itself and says so
    // once, and nothing keeps a core busy afterwards.
    void vanishedDeviceWhileIdle() {
        openLink();
        QSignalSpy lost(link.get(), &ExchangePort::deviceLost);
        QSignalSpy errors(link.get(), &ExchangePort::errorWhileIdle);
        peer->hangUp();
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(!link->connected());
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(1000);
        const double cpu = processCpuSeconds() - cpuBefore;
        QVERIFY2(cpu < 0.3, qPrintable(QStringLiteral("%1 s of CPU in 1 s idle").arg(cpu)));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), deviceGoneText("ReadFile", peer->slavePath()));
        // Closing the lost port is no error.
        link->close();
    }

    void vanishedDeviceDuringATransfer_data() {
        QTest::addColumn<bool>("reading");
        QTest::newRow("read") << true;
        QTest::newRow("write") << false;
    }

    void vanishedDeviceDuringATransfer() {
        QFETCH(bool, reading);
        openLink();
        QSignalSpy lost(link.get(), &ExchangePort::deviceLost);
        QSignalSpy errors(link.get(), &ExchangePort::errorWhileIdle);
        peer->hangUp();
        std::this_thread::sleep_for(20ms);
        const QString error = reading ? errorOf([&] { link->read(40); })
                                      : errorOf([&] { link->writeText(QStringLiteral("TC")); });
        QCOMPARE(error, deviceGoneText(reading ? "ReadFile" : "WriteFile", peer->slavePath()));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!link->connected());
        // The handler's own error is the one report; the idle drain adds none.
        QTest::qWait(200);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(errors.count(), 0);
    }

    // Qt reads the port whenever the event loop's poll saw input there, even when a handler
    // that ran first in the same pass of the loop has taken it. That read finds nothing
    // (the port is raw, with VMIN = VTIME = 0) and Qt reports it as an error named after
    // whatever errno the thread last held: an EAGAIN left by any non-blocking read that
    // found nothing makes it a resource error, after which Qt stops reading. The device is
    // still there: the port stays open and goes on receiving. If its node has gone in the
    // same moment, the device really has gone: one report and the close.
    void aReadThatFindsNothingIsNoLostDevice_data() {
        QTest::addColumn<int>("staleErrno");
        QTest::addColumn<bool>("nodeGone");
        QTest::newRow("EAGAIN left in errno") << EAGAIN << false;
        QTest::newRow("EIO left in errno") << EIO << false;
        QTest::newRow("the device's node gone") << EAGAIN << true;
    }

    void aReadThatFindsNothingIsNoLostDevice() {
        QFETCH(int, staleErrno);
        QFETCH(bool, nodeGone);
        // The port is opened through a link to the terminal, as the simulated board announces
        // itself, so that the name can go while the terminal stays.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString node = folder.filePath(QStringLiteral("port"));
        QVERIFY(QFile::link(peer->slavePath(), node));
        PortSettings s;
        s.portName = node;
        link->setSettings(s);
        link->open();
        QSignalSpy lost(link.get(), &ExchangePort::deviceLost);
        QSignalSpy errors(link.get(), &ExchangePort::errorWhileIdle);
        QSignalSpy unread(link.get(), &ExchangePort::unreadInput);

        peer->send("0123456789");
        letBytesSettle();
        QByteArray taken;
        QMetaObject::invokeMethod(
            link.get(),
            [&] {
                taken = link->read(10);
                if (nodeGone)
                    QFile::remove(node);
                errno = staleErrno; // as the thread's last failing system call left it
            },
            Qt::QueuedConnection);
        // One pass of the loop: its poll sees the input, the posted handler takes it, then
        // Qt's notifier reads.
        QCoreApplication::processEvents();
        QCOMPARE(taken, QByteArray("0123456789"));
        QCoreApplication::processEvents();

        if (nodeGone) {
            QCOMPARE(lost.count(), 1);
            QVERIFY(!link->connected());
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.at(0).at(0).toString(), deviceGoneText("ReadFile", node));
            return;
        }
        QVERIFY(link->connected());
        QCOMPARE(lost.count(), 0);
        QCOMPARE(errors.count(), 0);
        // Qt's notifier reads again: idle input goes to the drain, and reads still work.
        peer->send("idle");
        QTRY_COMPARE(drained(unread), QByteArray("idle"));
        peer->send("wxyz");
        letBytesSettle();
        QCOMPARE(link->read(4), QByteArray("wxyz"));
        QCOMPARE(lost.count(), 0);
    }
};

QTEST_GUILESS_MAIN(SerialPortLinkTest)
#include "serial_port_link_test.moc"
