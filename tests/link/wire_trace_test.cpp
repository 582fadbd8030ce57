// The wire trace of the window's port over a real pseudo-terminal: an exchange, the idle
// drain's input, a failure in the window's words, an interrupted wait, and a trace file that
// cannot be written. vantrelctl's trace: ctl_trace_test; the configurator's: app_trace_test.

#include "base/app_error.h"
#include "file_bytes.h"
#include "link/serial_port_link.h"
#include "link/wire_trace.h"
#include "port_name.h"
#include "pty_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class WireTraceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The events of a trace file, each without its time.
    QStringList events(const QString& path) const {
        QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        for (QString& line : lines) {
            if (!line.startsWith(QLatin1Char('#')))
                line = line.mid(10);
        }
        return lines;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void theWindowsExchanges() {
        const QString path = dir.filePath(QStringLiteral("window.trace"));
        QStringList troubles;
        WireTrace trace(path, QStringLiteral("test"),
                        [&](const QString& trouble) { troubles << trouble; });
        PtyPeer peer;
        peer.setResponder([](const QByteArray& r) { return r == "A" ? "003" : QByteArray(); });
        SerialPortLink link;
        link.setTrace(&trace);
        setPortName(link, peer.slavePath());
        link.open();
        link.writeBytes("A");
        QCOMPARE(link.read(3), QByteArray("003"));
        // Telemetry while no handler runs: the idle drain takes it, the trace shows it.
        peer.send(QByteArray("H\x14\x88\x05", 4));
        QTRY_VERIFY(events(path).size() == 5);
        link.close();
        // The window's words for a failure.
        setPortName(link, dir.filePath(QStringLiteral("ttyUSB7")));
        QVERIFY_THROWS_EXCEPTION(AppError, link.open());

        QCOMPARE(troubles, QStringList());
        const QStringList got = events(path);
        QVERIFY2(got.value(0).startsWith(QStringLiteral("# test wire trace, ")),
                 qPrintable(got[0]));
        QCOMPARE(
            got.mid(1),
            (QStringList{
                QStringLiteral("open  %1 9600 8N1 flow none").arg(peer.slavePath()),
                "out   1: 41  \"A\"",
                "in    3 of 3, count reached: 30 30 33  \"003\"",
                QString::fromUtf8("drop  4: 48 14 88 05  \"H\\x14€\\x05\""),
                "close",
                QStringLiteral("fail  Unable to open com port (win error code: 2) / "
                               "Устройство %1 не найдено. Проверьте, подключён ли адаптер USB.")
                    .arg(dir.filePath(QStringLiteral("ttyUSB7"))),
            }));
    }

    void anInterruptedWait() {
        const QString path = dir.filePath(QStringLiteral("stop.trace"));
        WireTrace trace(path, QStringLiteral("test"), {});
        PtyPeer peer;
        SerialPortLink link;
        link.setTrace(&trace);
        volatile std::sig_atomic_t stop = 1;
        link.setInterruptFlag(&stop);
        setPortName(link, peer.slavePath());
        link.open();
        QVERIFY_THROWS_EXCEPTION(ExchangeInterrupted, link.read(256));
        QCOMPARE(events(path).last(), QStringLiteral("stop  256 asked, interrupted"));
    }

    // Told once, whether the file cannot be made or a write fails later; nothing else changes.
    void aTraceThatCannotBeWritten() {
        for (const QString& path :
             {dir.filePath(QStringLiteral("none/t")), QStringLiteral("/dev/full")}) {
            QStringList troubles;
            WireTrace trace(path, QStringLiteral("test"),
                            [&](const QString& trouble) { troubles << trouble; });
            PtyPeer peer;
            peer.setResponder([](const QByteArray&) { return QByteArray("003"); });
            SerialPortLink link;
            link.setTrace(&trace);
            setPortName(link, peer.slavePath());
            link.open();
            link.writeBytes("A");
            QCOMPARE(link.read(3), QByteArray("003"));
            link.close();
            QVERIFY(!trace.writing());
            QCOMPARE(troubles.size(), 1);
            QVERIFY2(troubles[0].startsWith(
                         QStringLiteral("cannot write the wire trace to %1 (").arg(path)),
                     qPrintable(troubles[0]));
        }
    }
};

QTEST_GUILESS_MAIN(WireTraceTest)
#include "wire_trace_test.moc"
