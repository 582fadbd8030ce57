// The exchange log: one line per reply, exactly as read, for as long as the program runs;
// its context menu, and the file it is saved to for support.

#include "app/tform1.h"
#include "base/cp1251.h"
#include "dialog_recorder.h"
#include "file_bytes.h"
#include "monitor/exchange_log_view.h"
#include "scripted_port.h"
#include "widget_texts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {

// 2024-05-01 12:00:00.007 UTC; the tests run with the zone of Moscow, UTC+3 all year.
constexpr qint64 kNoon = 1714564800007;

// Replies as the board sends them, each added as the window adds a reply.
struct Arrival {
    qint64 ms;
    QByteArray bytes;
};
const QList<Arrival> kArrivals = {
    {kNoon, "Vantrel SIM v1.0"},
    {kNoon + 100, QByteArray("H\x13\x88\x0A", 4)}, // telemetry: 47.44 Hz, byte 10 inside
    {kNoon + 200, "E01!"},
    {kNoon + 300, QByteArray()},                    // an empty read
    {kNoon + 400, QByteArray("\x00\\\x7F\x98", 4)}, // NUL, backslash, DEL, no character
    {kNoon + 1400, "\r\n\xCE\xEA!\xFF"},            // CR LF, then "Ок!я" in Windows-1251
};

// The same log as saved: UTF-8, one line per reply.
const QByteArray kSavedLines[] = {
    "Vantrel SIM v1.0",
    "H\\x13\xE2\x82\xAC\\x0A", // 0x88 is the euro sign in Windows-1251
    "E01!",
    "",
    "\\x00\\x5C\\x7F\\x98",
    "\\x0D\\x0A"
    "Ок!я",
};
const char* const kSavedTimes[] = {
    "2024-05-01T15:00:00.007+03:00 ", "2024-05-01T15:00:00.107+03:00 ",
    "2024-05-01T15:00:00.207+03:00 ", "2024-05-01T15:00:00.307+03:00 ",
    "2024-05-01T15:00:00.407+03:00 ", "2024-05-01T15:00:01.407+03:00 ",
};

QByteArray savedFile(bool withTimes) {
    QByteArray file;
    for (int i = 0; i < int(std::size(kSavedLines)); ++i)
        file += (withTimes ? QByteArray(kSavedTimes[i]) : QByteArray()) + kSavedLines[i] + '\n';
    return file;
}

void fill(ExchangeLogView& log) {
    for (const Arrival& arrival : kArrivals)
        log.appendLine(fromCp1251(arrival.bytes), arrival.ms);
}

// Files bigger than the limit cannot be written while it holds, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

class ExchangeLogTest : public QObject {
    Q_OBJECT

private slots:
    // An empty reply is a line of its own, the first one included.
    void emptyRepliesAreLines() {
        ExchangeLogView log;
        QVERIFY(log.lines().isEmpty());
        log.appendLine(QString());
        QCOMPARE(log.lines(), QStringList{QString()});
        log.appendLine(QStringLiteral("r: 01 F4"));
        log.appendLine(QString());
        QCOMPARE(log.lines(), (QStringList{QString(), "r: 01 F4", QString()}));
        QCOMPARE(log.toPlainText(), QStringLiteral("\nr: 01 F4\n"));
    }

    // A telemetry frame that carries the byte 10, or a reply ending in CR LF, stays one line.
    void lineBreaksInsideAReplyStayOnItsLine() {
        ExchangeLogView log;
        log.appendLine(QStringLiteral("H\x13\u0408\n"));
        log.appendLine(QStringLiteral("OK\r\n"));
        const QString withNul = QString::fromUtf16(u"A\0B", 3);
        log.appendLine(withNul);
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("H\x13\u0408\u240A"),
                                           QStringLiteral("OK\u240D\u240A"), withNul}));
    }

    // Days of telemetry at twenty lines a second: only the most recent lines are kept.
    void keepsTheMostRecentLines() {
        ExchangeLogView log;
        const int extra = 25;
        for (int i = 0; i < ExchangeLogView::kMaxLines + extra; ++i)
            log.appendLine(QString::number(i));
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), ExchangeLogView::kMaxLines);
        QCOMPARE(lines.front(), QString::number(extra));
        QCOMPARE(lines.back(), QString::number(ExchangeLogView::kMaxLines + extra - 1));
        // The saved log is the same lines.
        const QList<LoggedLine> logged = log.loggedLines();
        QCOMPARE(logged.size(), ExchangeLogView::kMaxLines);
        QCOMPARE(logged.front().text, QString::number(extra));
        QCOMPARE(logged.back().text, lines.back());
    }

    void eachLineRemembersWhenItArrived() {
        ExchangeLogView log;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        log.appendLine(QStringLiteral("r: 01 F4"));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        log.appendLine(QStringLiteral("E01!"), kNoon);
        const QList<LoggedLine> logged = log.loggedLines();
        QCOMPARE(logged.size(), 2);
        QVERIFY(logged[0].arrivedMs >= before && logged[0].arrivedMs <= after);
        QCOMPARE(logged[1].arrivedMs, kNoon);
        QCOMPARE(logged[1].text, QStringLiteral("E01!"));
    }

    void saveWritesTheExactBytes_data() {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("lines") << 0 << savedFile(false);
        QTest::newRow("lines with their times") << 1 << savedFile(true);
    }
    void saveWritesTheExactBytes() {
        QFETCH(int, fileType);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        DialogRecorder dialogs;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        dialogs.saveTarget = Dialogs::SaveTarget{path, fileType};
        ExchangeLogView log;
        fill(log);
        log.saveAction()->trigger();

        QCOMPARE(dialogs.saveDialogs.size(), 1);
        QCOMPARE(dialogs.saveDialogs[0].fileTypes,
                 (QStringList{"Журнал (*.txt)", "Журнал со временем каждой строки (*.txt)"}));
        QVERIFY(dialogs.saveDialogs[0].proposedName.endsWith(QLatin1String(".txt")));
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(fileBytes(path), expected);
    }

    // Every byte value, read back from the file exactly; the file is UTF-8 and each reply
    // stays one line of it.
    void everyByteReadsBack() {
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        const QByteArray file = exchangeLogFile({{kNoon, fromCp1251(all)}, {kNoon, QString()}},
                                                false, QTimeZone::utc());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(file);
        QVERIFY(!utf8.hasError());
        QCOMPARE(file.count('\n'), 2);
        for (char byte : file)
            QVERIFY(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(replyOfLogFileLine(lines[0]), all);
        QCOMPARE(replyOfLogFileLine(lines[1]), QByteArray());
    }

    void cancelWritesNothing() {
        QTemporaryDir dir;
        DialogRecorder dialogs;
        ExchangeLogView log;
        fill(log);
        log.saveAction()->trigger();
        QCOMPARE(dialogs.saveDialogs.size(), 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(dialogs.errors.isEmpty());
    }

    // The disk fills while the log is written: the message says so, the file that was there
    // keeps its bytes, nothing half-written is left, and the log keeps every line.
    void failedSaveLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        const QByteArray earlier = "an earlier log\n";
        QVERIFY(writeFileBytes(path, earlier));
        DialogRecorder dialogs;
        dialogs.saveTarget = Dialogs::SaveTarget{path, 1};
        ExchangeLogView log;
        fill(log);
        const QStringList shown = log.lines();
        {
            FileSizeLimit limit(64);
            log.saveAction()->trigger();
        }
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY2(dialogs.errors[0].startsWith(QStringLiteral("Не удалось записать %1: ").arg(path)),
                 qPrintable(dialogs.errors[0]));
        QCOMPARE(fileBytes(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.txt"});
        QCOMPARE(log.lines(), shown);

        // A folder that is gone.
        dialogs.saveTarget = Dialogs::SaveTarget{dir.filePath(QStringLiteral("gone/log.txt")), 0};
        log.saveAction()->trigger();
        QCOMPARE(dialogs.errors.size(), 2);
        QCOMPARE(log.lines(), shown);
    }

    void menuCopiesSelectsAllAndClears() {
        ExchangeLogView log;
        QCOMPARE(menuTexts(&log), (QStringList{"Копировать", "Выделить всё", "-", "Очистить журнал",
                                               "Сохранить журнал…"}));
        fill(log);
        QVERIFY(!log.copyAction()->isEnabled());
        log.selectAllAction()->trigger();
        QVERIFY(log.copyAction()->isEnabled());
        log.copyAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), log.toPlainText());

        log.clearAction()->trigger();
        QVERIFY(log.lines().isEmpty());
        QVERIFY(log.loggedLines().isEmpty());
        QVERIFY(!log.copyAction()->isEnabled());
        // The first reply after a clear is the first line again.
        log.appendLine(QStringLiteral("E01!"), kNoon);
        QCOMPARE(log.lines(), QStringList{"E01!"});
        QCOMPARE(log.loggedLines().size(), 1);
    }

    // A right click on the window's log opens this menu, in Russian.
    void rightClickOnTheWindowsLogOpensTheMenu() {
        DialogRecorder dialogs;
        TForm1 form(new ScriptedPort);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(menuShownOnRightClick(form.Memo1->viewport(), QPoint(10, 10)),
                 menuTexts(form.Memo1));
    }
};

int main(int argc, char** argv) {
    // Times in the saved log carry the zone's offset; a fixed zone keeps the bytes known.
    qputenv("TZ", "MSK-3");
    ::tzset();
    QApplication app(argc, argv);
    ExchangeLogTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "exchange_log_test.moc"
