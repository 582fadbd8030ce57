// The window in English (--lang en): every text of the sources has its English translation,
// the English window shows no Russian, and each English text fits its control with the
// fonts the window uses.

#include "app/command_line.h"
#include "app/tform1.h"
#include "app/window_language.h"
#include "dialog_recorder.h"
#include "scripted_port.h"
#include "window_timers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

QList<TsMessage> readTs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TsMessage> messages;
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            message = TsMessage{context, {}, {}, {}};
        } else if (name == u"source") {
            message.source = xml.readElementText();
        } else if (name == u"translation") {
            message.type = xml.attributes().value(QStringLiteral("type")).toString();
            message.translation = xml.readElementText();
            messages.append(message);
        }
    }
    return messages;
}

QSet<QString> keysOf(const QList<TsMessage>& messages) {
    QSet<QString> keys;
    for (const TsMessage& m : messages)
        if (m.type != u"vanished" && m.type != u"obsolete")
            keys.insert(m.context + u'|' + m.source);
    return keys;
}

const QRegularExpression kCyrillic(QStringLiteral("\\p{Cyrillic}"));

// Every text a control shows: its own, and the entries of its context menu.
QStringList textsOf(const QWidget* widget) {
    QStringList texts;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        texts << button->text();
    for (const QAction* action : widget->actions())
        texts << action->text();
    return texts;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    // --lang, else VANTREL_LANG, chooses the language; anything but ru and en is refused.
    void languageFromTheCommandLine() {
        struct Case {
            QStringList arguments;
            QString environment;
            bool refused;
            bool english;
        };
        const Case cases[] = {
            {{}, "", false, false},
            {{"--lang", "en"}, "", false, true},
            {{"--lang=ru"}, "", false, false},
            {{}, "en", false, true},
            {{}, "ru", false, false},
            {{"--lang", "ru"}, "en", false, false},
            {{"--lang", "en"}, "de", false, true},
            {{"--lang", "de"}, "", true, false},
            {{"--lang", ""}, "", true, false},
            {{}, "EN", true, false},
            {{}, "en_GB.UTF-8", true, false},
        };
        for (const Case& c : cases) {
            const ConfiguratorOptions options = parseConfiguratorOptions(
                QStringList{"vantrel-configurator"} + c.arguments, QString(), c.environment);
            const QString name = c.arguments.join(u' ') + u'/' + c.environment;
            QVERIFY2((options.action == ConfiguratorOptions::Action::Refuse) == c.refused,
                     qPrintable(name));
            QVERIFY2(options.english == c.english, qPrintable(name));
            if (c.refused)
                QVERIFY2(options.refusal.contains(u"ru or en"), qPrintable(options.refusal));
        }
    }

    // lupdate's view of the sources is the .ts in the tree: no text missing from it, none
    // left in it that the sources no longer have, and each with its English translation.
    void everyTextHasAnEnglishTranslation() {
        const QList<TsMessage> committed = readTs(QStringLiteral(TS_FILE));
        QVERIFY2(!committed.isEmpty(), TS_FILE);
        for (const TsMessage& m : committed) {
            QVERIFY2(m.type.isEmpty() && !m.translation.isEmpty(),
                     qPrintable(QStringLiteral("%1: \"%2\" is %3")
                                    .arg(m.context, m.source,
                                         m.type.isEmpty() ? QStringLiteral("empty") : m.type)));
            QVERIFY2(!m.translation.contains(kCyrillic), qPrintable(m.translation));
        }

        QTemporaryDir dir;
        const QString scanned = dir.filePath(QStringLiteral("scanned_en.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(LUPDATE_PATH),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"),
                       QStringLiteral("none"), QStringLiteral("-extensions"),
                       QStringLiteral("cpp,h"), QStringLiteral(SOURCE_DIR "/src"),
                       QStringLiteral("-ts"), scanned});
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);
        const QSet<QString> inSources = keysOf(readTs(scanned));
        const QSet<QString> inTs = keysOf(committed);
        QVERIFY(!inSources.isEmpty());
        QCOMPARE(QStringList(QSet(inSources).subtract(inTs).values()), QStringList());
        QCOMPARE(QStringList(QSet(inTs).subtract(inSources).values()), QStringList());
    }

    // With the English texts, no control, menu entry or caption of the window shows a
    // Russian letter, and each English text fits its control: a one-line text is no wider
    // than the control's inside, a word-wrapped one no taller.
    void englishWindowFitsItsTexts() {
        DialogRecorder dialogs;
        // What the Russian window shows, so that the English texts are told from the texts
        // the two share (numbers, "Snd").
        QHash<QString, QString> russianTexts;
        {
            TForm1 russianForm(new ScriptedPort);
            stopTimers(russianForm);
            russianForm.CheckBox12->setChecked(true);
            russianForm.Timer1Timer();
            for (const QWidget* control : russianForm.findChildren<QWidget*>())
                russianTexts.insert(control->objectName(), textsOf(control).value(0));
        }
        QVERIFY(useWindowLanguage(WindowLanguage::English));
        TForm1 form(new ScriptedPort);
        stopTimers(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The maximum-current box shows the other caption of row 8 and its note.
        form.CheckBox12->setChecked(true);
        form.Timer1Timer();
        QStringList captionsChecked;
        const QList<QWidget*> controls = form.findChildren<QWidget*>();
        QVERIFY(controls.size() > 100);
        QStringList russian;
        QStringList tooLarge;
        for (QWidget* control : controls) {
            for (const QString& text : textsOf(control))
                if (text.contains(kCyrillic))
                    russian << control->objectName() + u':' + text;
            const QFontMetrics metrics(control->font());
            QString text;
            QSize needed;
            QRect room = control->contentsRect();
            if (const auto* label = qobject_cast<QLabel*>(control)) {
                text = label->text();
                const int flags =
                    int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
                room.adjust(label->margin(), label->margin(), -label->margin(), -label->margin());
                needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000), flags, text).size();
                if (label->wordWrap())
                    needed.setWidth(0);
                else
                    needed.setHeight(0); // one line: the label is as tall as its font
            } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
                text = check->text();
                needed = QSize(check->sizeHint().width(), 0);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                text = button->text();
                // The style's frame and margin around the text.
                needed = QSize(metrics.horizontalAdvance(text) + 6, metrics.height());
            }
            if (text.isEmpty() || text == russianTexts.value(control->objectName()))
                continue;
            captionsChecked << text;
            if (needed.width() > room.width() || needed.height() > room.height())
                tooLarge << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                                .arg(control->objectName(), text)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height());
        }
        QVERIFY(!form.windowTitle().contains(kCyrillic));
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(u'\n')));
        QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join(u'\n')));
        QVERIFY(captionsChecked.contains(QStringLiteral("Open COM port")));
        useWindowLanguage(WindowLanguage::Russian);
    }

    // Messages come in English too: an operation on a closed port.
    void englishMessages() {
        QVERIFY(useWindowLanguage(WindowLanguage::English));
        DialogRecorder dialogs;
        TForm1 form(new ScriptedPort);
        stopTimers(form);
        form.Button10->click();
        useWindowLanguage(WindowLanguage::Russian);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(!dialogs.messages[0].contains(kCyrillic) && dialogs.messages[0].contains(u"USB"),
                 qPrintable(dialogs.messages[0]));
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
