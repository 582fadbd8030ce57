// The record of the drive's values from the chart's menu: started through the save-file
// dialog, a line for each value the window decodes with its time, stopped from the menu or by
// closing the port, and a file that fails.

#include "file_bytes.h"
#include "monitor_fixture.h"

#include <QAction>
#include <QChartView>
#include <QDateTime>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString kStart = QStringLiteral("Записывать в файл…");
const QString kStop = QStringLiteral("Остановить запись");
const QByteArray kHeader = "time,source,frequency_hz,speed_rpm,current_a\n";

QAction* menuEntry(const QWidget* widget, const QString& text) {
    for (QAction* action : widget->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList recordLines(const QString& path) {
    QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line end
    return lines.mid(1);
}

// The window on a board that answers every command row with one reply code, and sends an H
// frame whenever the test says.
struct RecordingWindow : MonitorWindow {
    QTemporaryDir dir;

    RecordingWindow() {
        port->board = [](const QByteArray&) { return QByteArray("r: 04 D2"); };
        connect();
    }
    bool start(const QString& path) {
        dialogs.saveTarget = Dialogs::SaveTarget{path, 0};
        menuEntry(form.Chart1, kStart)->trigger();
        return menuEntry(form.Chart1, kStop)->isEnabled();
    }
    // A telemetry frame, the frequency and speed read-out and the current read-out.
    void decodeOneOfEach() {
        port->arrive(QByteArray("H\x04\xD2\x0B", 4));
        form.Button9Click();
        form.BitBtn3Click();
        form.BitBtn4Click();
    }
};

} // namespace

class ValueRecordTest : public QObject {
    Q_OBJECT

private slots:
    void startValuesStop() {
        RecordingWindow window;
        TForm1& form = window.form;
        QVERIFY(!menuEntry(form.Chart1, kStop)->isEnabled());
        const QString path = window.dir.filePath("values.csv");
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        QVERIFY(window.start(path));
        QCOMPARE(window.dialogs.saveDialogs.size(), 1);
        QCOMPARE(window.dialogs.saveDialogs[0].fileTypes, QStringList{"Данные CSV (*.csv)"});
        QVERIFY(!menuEntry(form.Chart1, kStart)->isEnabled());
        QCOMPARE(fileBytes(path), kHeader); // at once, before any value

        const QByteArrayList writesBefore = window.port->writes;
        window.decodeOneOfEach();
        const QStringList lines = recordLines(path); // written through, while it records
        QCOMPARE(lines.size(), 3);
        // The values as the labels show them, with "." for the decimal separator.
        const auto shown = [](const QLabel* label) { return label->text().replace(',', '.'); };
        QCOMPARE(lines[0].section(',', 1),
                 QStringLiteral("telemetry,%1,,%2").arg(shown(form.Label26), shown(form.Label27)));
        QCOMPARE(lines[1].section(',', 1),
                 QStringLiteral("read-out,12.34,%1,").arg(shown(form.Label15)));
        QCOMPARE(lines[2].section(',', 1), QStringLiteral("read-out,,,0.678021978021978"));
        for (const QString& line : lines) {
            const QDateTime time =
                QDateTime::fromString(line.section(',', 0, 0), Qt::ISODateWithMs);
            QVERIFY2(time >= before && time <= QDateTime::currentDateTime(), qPrintable(line));
        }
        // The board saw what it would have seen without the record.
        QCOMPARE(window.port->writes.mid(writesBefore.size()),
                 (QByteArrayList{"TS" + form.Edit8->text().toLatin1(),
                                 "TS" + form.Edit18->text().toLatin1()}));

        menuEntry(form.Chart1, kStop)->trigger();
        QVERIFY(menuEntry(form.Chart1, kStart)->isEnabled());
        const QByteArray recorded = fileBytes(path);
        window.decodeOneOfEach();
        QCOMPARE(fileBytes(path), recorded);
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void portClosedWhileRecording() {
        RecordingWindow window;
        const QString path = window.dir.filePath("values.csv");
        QVERIFY(window.start(path));
        window.decodeOneOfEach();
        window.form.Button1Click(); // "Закрыть СОМ порт", as a vanished adapter runs it too
        QVERIFY(!menuEntry(window.form.Chart1, kStop)->isEnabled());
        const QByteArray recorded = fileBytes(path);
        QCOMPARE(recordLines(path).size(), 3);
        window.port->open();
        window.decodeOneOfEach();
        QCOMPARE(fileBytes(path), recorded);
    }

    // A file that cannot be made: told once, nothing recorded. A disk that fills up in the
    // middle: told once after the handler is over, the lines before it kept whole, the record
    // stopped.
    void fileThatFails() {
        RecordingWindow window;
        QVERIFY(!window.start("/nonexistent-folder/values.csv"));
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY2(window.dialogs.errors[0].contains("/nonexistent-folder/values.csv"),
                 qPrintable(window.dialogs.errors[0]));
        QVERIFY(menuEntry(window.form.Chart1, kStart)->isEnabled());

        const QString path = window.dir.filePath("values.csv");
        QVERIFY(window.start(path));
        window.decodeOneOfEach();
        const QByteArray kept = fileBytes(path);
        // No room for one byte more in this process's files.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit full = saved;
        full.rlim_cur = rlim_t(kept.size());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        const QString frequency = window.form.Label18->text();
        window.decodeOneOfEach();
        window.decodeOneOfEach();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldSignal);
        // The handlers went on as ever.
        QCOMPARE(window.form.Label18->text(), frequency);
        QCOMPARE(window.dialogs.errors.size(), 1); // not yet: the handler was running
        QCoreApplication::processEvents();
        QCOMPARE(window.dialogs.errors.size(), 2);
        QVERIFY2(window.dialogs.errors[1].startsWith("Запись остановлена") &&
                     window.dialogs.errors[1].contains(path),
                 qPrintable(window.dialogs.errors[1]));
        QVERIFY(!menuEntry(window.form.Chart1, kStop)->isEnabled());
        QCOMPARE(fileBytes(path), kept);
        window.decodeOneOfEach();
        QCoreApplication::processEvents();
        QCOMPARE(window.dialogs.errors.size(), 2);
    }
};

QTEST_MAIN(ValueRecordTest)
#include "value_record_test.moc"
