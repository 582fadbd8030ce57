// vantrelctl and the names of adapters that survive a re-plug: a folder of links as udev makes
// under /dev/serial/by-id/, here leading to simulated boards, since the machine has no adapter.

#include "ctl/ctl_options.h"
#include "ctl_process.h"
#include "link/port_list.h"
#include "simulated_board_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class CtlPortsTest : public QObject {
    Q_OBJECT

private slots:
    void stableNamesListedAndAccepted() {
        QTemporaryDir announce;
        QTemporaryDir byId;
        SimulatedBoardProcess named({"--no-pacing", "--telemetry-ms", "0"}, announce.path());
        SimulatedBoardProcess unnamed({"--no-pacing", "--telemetry-ms", "0"}, announce.path());
        QVERIFY(!named.portName().isEmpty() && !unnamed.portName().isEmpty());
        // udev's links are relative: ../../ttyUSB0.
        const QString stable = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        QVERIFY(QFile::link(QDir(byId.path()).relativeFilePath(named.portName()),
                            byId.filePath(stable)));
        const BoardDirectoryOverride boards(announce.path());
        qputenv(kByIdFolderVariable, byId.path().toLocal8Bit());

        CtlRun run = runCtl({"ports"});
        QCOMPARE(run.code, ExitCode::kDone);
        const QStringList lines = outputLines(run.out);
        QCOMPARE(lines.filter(byId.filePath(stable)).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("\tsimulated Vantrel board")).size(), 2);
        QVERIFY2(lines.filter(QStringLiteral("\t/")).size() == 1, qPrintable(run.out));

        run = runCtl({"ports", "--json"});
        QCOMPARE(run.code, ExitCode::kDone);
        QStringList stableNames;
        for (const QJsonValue& port : QJsonDocument::fromJson(run.out.toUtf8()).array()) {
            if (const QString name = port.toObject().value("by_id").toString(); !name.isEmpty())
                stableNames << name;
        }
        QCOMPARE(stableNames, QStringList{byId.filePath(stable)});

        // Either name reaches the board: the link's whole path or its last part alone.
        for (const QString& port : {byId.filePath(stable), stable}) {
            run = runCtl({"version", "-p", port});
            QCOMPARE(run.code, ExitCode::kDone);
            QCOMPARE(run.out, QStringLiteral("Vantrel SIM v1.0\n"));
        }
        qunsetenv(kByIdFolderVariable);
        // Without the folder the last part alone is no port.
        run = runCtl({"version", "-p", stable});
        QCOMPARE(run.code, ExitCode::kPort);
        QVERIFY2(run.err.contains("/dev/" + stable), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(CtlPortsTest)
#include "ports_test.moc"
