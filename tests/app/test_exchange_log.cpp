// The exchange log: one line per reply, exactly as read, for as long as the program runs.

#include "app/exchange_log_view.h"

#include <QtTest>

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
    }
};

QTEST_MAIN(ExchangeLogTest)
#include "test_exchange_log.moc"
