// The configurations column through the window: the start-up fill, the load by the events
// of the list, the create, the save, and the refusal of names and commands that cfg.ini
// cannot hold.

#include "app/tform1.h"
#include "base/cp1251.h"
#include "command_edits.h"
#include "config/config_location.h"
#include "config/profile_file.h"
#include "dialog_recorder.h"
#include "file_bytes.h"
#include "scripted_port.h"
#include "widget_texts.h"
#include "window_timers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QString kSaveRefusal =
    QString::fromUtf8("создайте новое имя конфигурации, а затем редактируйте!");

QString saveQuestion(const QString& name) {
    return QString::fromUtf8("Заменить конфигурацию «%1» текстами из полей? Она ещё не "
                             "загружалась в поля.")
        .arg(name);
}

// Texts that tell the rows apart: "0r.33.00|" for row r, with a tag.
QStringList rowTexts(const QString& tag) {
    QStringList texts;
    for (int row = 1; row <= 9; ++row)
        texts << QStringLiteral("0%1.33.%2|").arg(row).arg(tag);
    return texts;
}

// A section as the program writes it: keys in slot order, the read-frequency row (6) under
// CMD_5 and the set-frequency row (5) under CMD_6.
QByteArray sectionBytes(const QString& name, const QStringList& rows) {
    const int rowOfSlot[] = {1, 2, 3, 4, 6, 5, 7, 8, 9};
    QByteArray out = '[' + toCp1251(name) + "]\r\n";
    for (int slot = 1; slot <= 9; ++slot)
        out += "CMD_" + QByteArray::number(slot) + '=' + toCp1251(rows[rowOfSlot[slot - 1] - 1]) +
               "\r\n";
    return out;
}

} // namespace

class ConfigWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogRecorder> m_dialogs;

    QString cfgPath() const { return m_dir->filePath(QStringLiteral("cfg.ini")); }

    void putFile(const QByteArray& bytes) const { QVERIFY(writeFileBytes(cfgPath(), bytes)); }

    QByteArray fileBytes() const { return ::fileBytes(cfgPath()); }

    std::unique_ptr<TForm1> makeForm() const {
        auto form = std::make_unique<TForm1>(new ScriptedPort);
        stopTimers(*form);
        return form;
    }

    static void showForm(TForm1& form) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // A choice in the list with the mouse or the arrow keys, as the list reports it.
    static void choose(TForm1& form, int index) {
        form.ComboBox1->setCurrentIndex(index);
        emit form.ComboBox1->activated(index);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setConfigDirectoryForTests(m_dir->path());
        m_dialogs = std::make_unique<DialogRecorder>();
    }

    void cleanup() {
        m_dialogs.reset();
        setConfigDirectoryForTests(QString());
        m_dir.reset();
    }

    void noFileAtStart() {
        auto form = makeForm();
        QCOMPARE(form->ComboBox1->count(), 0);
        QCOMPARE(form->ComboBox1->currentIndex(), -1);
        QCOMPARE(commandTexts(*form), QStringList(9, QString()));

        form->SavedMaxCurrentCommand = QStringLiteral("kept");
        setCommandTexts(*form, rowTexts("N"));
        form->Button35Click();
        QCOMPARE(m_dialogs->messages, QStringList{kSaveRefusal});
        QVERIFY(!QFile::exists(cfgPath()));
        QCOMPARE(form->SavedMaxCurrentCommand, QStringLiteral("kept"));
        QCOMPARE(commandTexts(*form), rowTexts("N"));

        form->Edit2->setText(QStringLiteral("N"));
        form->Button5Click();
        QCOMPARE(listEntries(form->ComboBox1), QStringList{"N"});
        QCOMPARE(form->ComboBox1->currentIndex(), -1);
        QCOMPARE(form->ComboBox1->currentText(), QString());
        QCOMPARE(fileBytes(), sectionBytes("N", rowTexts("N")));
        QCOMPARE(form->Edit2->text(), QStringLiteral("N"));
        QCOMPARE(m_dialogs->messages.size(), 1);

        // Nothing is selected, so entering the list lists the file again.
        setCommandTexts(*form, rowTexts("typed"));
        form->ComboBox1Enter();
        QCOMPARE(listEntries(form->ComboBox1), (QStringList{"N", "N"}));
        QCOMPARE(form->ComboBox1->currentIndex(), -1);
        QCOMPARE(commandTexts(*form), rowTexts("typed"));

        for (int index : {1, 0}) {
            setCommandTexts(*form, rowTexts("typed"));
            choose(*form, index);
            QCOMPARE(commandTexts(*form), rowTexts("N"));
        }
    }

    void twoSectionsAtStartFirstSelectedNothingLoaded() {
        putFile(sectionBytes("A", rowTexts("A")) + sectionBytes("B", rowTexts("B")));
        auto form = makeForm();
        QCOMPARE(listEntries(form->ComboBox1), (QStringList{"A", "B"}));
        QCOMPARE(form->ComboBox1->currentIndex(), 0);
        QCOMPARE(commandTexts(*form), QStringList(9, QString()));

        showForm(*form);
        QVERIFY(!form->ComboBox1->hasFocus());
        QCOMPARE(commandTexts(*form), QStringList(9, QString()));
        form->ComboBox1->setFocus(Qt::TabFocusReason);
        QCOMPARE(commandTexts(*form), rowTexts("A"));
        QCOMPARE(listEntries(form->ComboBox1), (QStringList{"A", "B"}));
    }

    void sectionWithoutKeysEmptiesTheEdits() {
        putFile("; by hand\r\n[Empty]\r\nOTHER=1\r\n");
        auto form = makeForm();
        setCommandTexts(*form, rowTexts("typed"));
        form->ComboBox1Enter();
        QCOMPARE(commandTexts(*form), QStringList(9, QString()));
    }

    void fifthAndSixthRowsCrossInTheFile() {
        auto form = makeForm();
        QStringList texts = rowTexts("X");
        texts[4] = QStringLiteral("SET FREQUENCY|");
        texts[5] = QStringLiteral("READ FREQUENCY|");
        setCommandTexts(*form, texts);
        form->Edit2->setText(QStringLiteral("X"));
        form->Button5Click();

        const ProfileFile file(cfgPath());
        QCOMPARE(file.readString("X", "CMD_5", " "), QStringLiteral("READ FREQUENCY|"));
        QCOMPARE(file.readString("X", "CMD_6", " "), QStringLiteral("SET FREQUENCY|"));

        setCommandTexts(*form, QStringList(9, QString()));
        choose(*form, 0);
        QCOMPARE(form->Edit17->text(), QStringLiteral("SET FREQUENCY|"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("READ FREQUENCY|"));
        QCOMPARE(commandTexts(*form), texts);
    }

    void createWithTheSelectedNameOverwritesIt() {
        putFile(sectionBytes("A", rowTexts("old")));
        auto form = makeForm();
        setCommandTexts(*form, rowTexts("new"));
        form->Edit2->setText(QStringLiteral("A"));
        form->Button5Click();
        QCOMPARE(listEntries(form->ComboBox1), QStringList{"A"});
        QCOMPARE(form->ComboBox1->currentIndex(), 0);
        QCOMPARE(fileBytes(), sectionBytes("A", rowTexts("new")));
    }

    void createWithANameOtherThanTheSelectedOne_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("listAfter");
        QTest::addColumn<QByteArray>("fileAfter");
        const QByteArray a = sectionBytes("A", rowTexts("A"));
        const QByteArray b = sectionBytes("B", rowTexts("B"));
        QTest::newRow("listed but not selected")
            << QStringLiteral("B") << QStringList{"A", "B", "B"}
            << a + sectionBytes("B", rowTexts("new"));
        // Names differ in case only: the file holds one section under its first spelling.
        QTest::newRow("selected name in other case")
            << QStringLiteral("a") << QStringList{"A", "B", "a"}
            << sectionBytes("A", rowTexts("new")) + b;
        QTest::newRow("empty name")
            << QString() << QStringList{"A", "B", ""} << a + b + sectionBytes("", rowTexts("new"));
        QTest::newRow("Cyrillic name")
            << QString::fromUtf8("Насос №2") << QStringList{"A", "B", QString::fromUtf8("Насос №2")}
            << a + b + sectionBytes(QString::fromUtf8("Насос №2"), rowTexts("new"));
    }

    void createWithANameOtherThanTheSelectedOne() {
        QFETCH(QString, newName);
        QFETCH(QStringList, listAfter);
        QFETCH(QByteArray, fileAfter);
        putFile(sectionBytes("A", rowTexts("A")) + sectionBytes("B", rowTexts("B")));
        auto form = makeForm();
        setCommandTexts(*form, rowTexts("new"));
        form->Edit2->setText(newName);
        form->Button5Click();
        QCOMPARE(listEntries(form->ComboBox1), listAfter);
        QCOMPARE(form->ComboBox1->currentIndex(), 0); // the new entry is not selected
        QCOMPARE(commandTexts(*form), rowTexts("new"));
        QCOMPARE(fileBytes(), fileAfter);
        QCOMPARE(m_dialogs->messages, QStringList());
    }

    void nextStartListsWhatWasCreated() {
        const QString cyrillic = QString::fromUtf8("Вентилятор ёЁ");
        {
            auto form = makeForm();
            setCommandTexts(*form, rowTexts("1"));
            for (const QString& name : {cyrillic, QString(), QStringLiteral("Last")}) {
                form->Edit2->setText(name);
                form->Button5Click();
            }
        }
        QVERIFY(fileBytes().startsWith('[' + toCp1251(cyrillic) + "]\r\n"));
        auto form = makeForm();
        // The section with the empty name stays in the file but is no configuration to pick.
        QCOMPARE(listEntries(form->ComboBox1), (QStringList{cyrillic, "Last"}));
        QCOMPARE(form->ComboBox1->currentIndex(), 0);
    }

    void saveWritesReadsBackAndKeepsTheMaxCurrentCommand() {
        putFile("; notes by hand\r\n" + sectionBytes("A", rowTexts("A")) +
                sectionBytes("B", rowTexts("B")));
        auto form = makeForm();
        form->ComboBox1Enter();
        // The max-current override is on: Edit19 holds its template, edited by the user.
        form->CheckBox12->setChecked(true);
        QStringList texts = rowTexts("saved");
        texts[7] = QStringLiteral("01.33.05|");
        texts[5] = QStringLiteral(" 01.03.00|"); // a leading blank comes back as it was
        texts[0] = QString::fromUtf8("\"кавычки\"");
        setCommandTexts(*form, texts);
        form->Edit2->setText(QStringLiteral("ignored by the save"));

        form->Button35Click();
        QCOMPARE(m_dialogs->messages, QStringList());
        QCOMPARE(commandTexts(*form), texts);
        QCOMPARE(form->SavedMaxCurrentCommand, QStringLiteral("01.33.05|"));
        const ProfileFile file(cfgPath());
        QCOMPARE(file.readString("A", "CMD_8", " "), QStringLiteral("01.33.05|"));
        QCOMPARE(file.readString("A", "CMD_5", " "), QStringLiteral(" 01.03.00|"));
        QVERIFY(fileBytes().startsWith("; notes by hand\r\n[A]\r\n"));
        QVERIFY(fileBytes().endsWith(sectionBytes("B", rowTexts("B"))));

        // What the file holds is what comes back on the next selection.
        setCommandTexts(*form, QStringList(9, QString()));
        choose(*form, 0);
        QCOMPARE(commandTexts(*form), texts);
    }

    void listEventsLoadOnceEach() {
        // Nothing is selected, so every load adds the file's one name to the list: the
        // number of entries counts the loads.
        auto form = makeForm();
        putFile(sectionBytes("A", rowTexts("A")));
        showForm(*form);
        QComboBox* list = form->ComboBox1;
        QCOMPARE(list->count(), 0);

        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentIndex(), -1);

        QTest::mouseDClick(list->lineEdit(), Qt::LeftButton);
        QCOMPARE(list->count(), 2);

        // On the arrow, beside the field; it drops the list down as well.
        QTest::mouseDClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
        list->hidePopup();
        QApplication::processEvents();
        QCOMPARE(list->count(), 3);

        QTest::keyClick(list, Qt::Key_Shift);
        QCOMPARE(list->count(), 4);

        QTest::keyClick(list, Qt::Key_X); // key down loads, the typed character does not
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->currentIndex(), -1);

        // The drop-down list takes the focus and gives it back: no entry into the list.
        list->showPopup();
        QApplication::processEvents();
        list->hidePopup();
        QApplication::processEvents();
        QCOMPARE(list->count(), 5);

        // Back from another control counts again.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Button1->setFocus(Qt::TabFocusReason);
        list->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(list->count(), 6);
        QCOMPARE(m_dialogs->errors, QStringList());
    }

    void arrowKeyReloadsTheOldEntryThenLoadsTheNewOne() {
        auto form = makeForm();
        putFile(sectionBytes("A", rowTexts("A")) + sectionBytes("B", rowTexts("B")));
        showForm(*form);
        QComboBox* list = form->ComboBox1;
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(listEntries(list), (QStringList{"A", "B"}));
        QCOMPARE(list->currentIndex(), -1);

        // Key down runs first, while nothing is selected yet: it lists the file once more.
        // Then the key selects the first entry, which loads it.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(listEntries(list), (QStringList{"A", "B", "A", "B"}));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(commandTexts(*form), rowTexts("A"));

        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(commandTexts(*form), rowTexts("B"));

        // Shift alone reloads the selected configuration over what was typed.
        form->Edit1->setText(QStringLiteral("typed"));
        QTest::keyClick(list, Qt::Key_Shift);
        QCOMPARE(commandTexts(*form), rowTexts("B"));
        QCOMPARE(listEntries(list).size(), 4);
    }

    // A click into a window that is not active: the press only marks the control for the
    // focus, which comes with the activation. Which control had the focus when the window
    // was left decides whether it is an entry into the list.
    void listEntryWhenTheWindowBecomesActive_data() {
        QTest::addColumn<QString>("focusWhenLeft");
        QTest::addColumn<QString>("clicked"); // empty: the window is activated without a click
        QTest::addColumn<bool>("loads");
        QTest::newRow("click on the list, Button1 had the focus") << "Button1"
                                                                  << "ComboBox1" << true;
        QTest::newRow("click on the list, Edit2 had the focus") << "Edit2"
                                                                << "ComboBox1" << true;
        QTest::newRow("click on the list, which had the focus") << "ComboBox1"
                                                                << "ComboBox1" << false;
        // As after a box of the program's own, or a switch to another program and back.
        QTest::newRow("back to the list without a click") << "ComboBox1"
                                                          << "" << false;
        QTest::newRow("click on Edit2, the list had the focus") << "ComboBox1"
                                                                << "Edit2" << false;
    }
    void listEntryWhenTheWindowBecomesActive() {
        QFETCH(QString, focusWhenLeft);
        QFETCH(QString, clicked);
        QFETCH(bool, loads);
        putFile(sectionBytes("A", rowTexts("A")));
        auto form = makeForm();
        showForm(*form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QWidget*>(focusWhenLeft)->setFocus(Qt::TabFocusReason);
        setCommandTexts(*form, rowTexts("typed"));

        QWidget otherProgram;
        otherProgram.show();
        otherProgram.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherProgram));
        if (!clicked.isEmpty()) {
            QWidget* target = form->findChild<QWidget*>(clicked);
            if (auto* list = qobject_cast<QComboBox*>(target))
                target = list->lineEdit();
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(commandTexts(*form), rowTexts("typed"));
        }
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 clicked.isEmpty() ? focusWhenLeft : clicked);
        QCOMPARE(commandTexts(*form), loads ? rowTexts("A") : rowTexts("typed"));
        QCOMPARE(m_dialogs->errors, QStringList());
    }

    // A save into the configuration that is selected but whose texts the edits never held
    // asks first; No writes nothing.
    void saveIntoAConfigurationNotLoadedAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void saveIntoAConfigurationNotLoadedAsks() {
        QFETCH(bool, yes);
        const QByteArray before =
            sectionBytes("A", rowTexts("A")) + sectionBytes("B", rowTexts("B"));
        putFile(before);
        auto form = makeForm();
        form->SavedMaxCurrentCommand = QStringLiteral("kept");
        // The board's commands read into the edits right after the start.
        setCommandTexts(*form, rowTexts("board"));
        m_dialogs->answerYes = yes;
        form->Button35->click();
        QCOMPARE(m_dialogs->questions, QStringList{saveQuestion("A")});
        QCOMPARE(m_dialogs->messages, QStringList());
        QCOMPARE(commandTexts(*form), rowTexts("board"));
        if (yes) {
            QCOMPARE(fileBytes(),
                     sectionBytes("A", rowTexts("board")) + sectionBytes("B", rowTexts("B")));
            QCOMPARE(form->SavedMaxCurrentCommand, rowTexts("board")[7]);
            // Saved once, the edits hold it: the next save asks no more.
            form->Button35->click();
            QCOMPARE(m_dialogs->questions.size(), 1);
        } else {
            QCOMPARE(fileBytes(), before);
            QCOMPARE(form->SavedMaxCurrentCommand, QStringLiteral("kept"));
        }
    }

    // Once the edits have held the selected configuration, by a load, a create under its name
    // or a save, a save writes without a question, as it always did. A create under another
    // name, or a selection that did not load, leaves the question.
    void saveAsksOnlyForAConfigurationTheEditsNeverHeld_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("question"); // empty: none
        QTest::newRow("after a load by entering the list") << "enter"
                                                           << "";
        QTest::newRow("after a choice in the list") << "choose B"
                                                    << "";
        QTest::newRow("after a create under the selected name") << "create A"
                                                                << "";
        QTest::newRow("after a create under another name") << "create N" << saveQuestion("A");
        QTest::newRow("selected by the program after a load")
            << "enter, select B" << saveQuestion("B");
    }
    void saveAsksOnlyForAConfigurationTheEditsNeverHeld() {
        QFETCH(QString, before);
        QFETCH(QString, question);
        putFile(sectionBytes("A", rowTexts("A")) + sectionBytes("B", rowTexts("B")));
        auto form = makeForm();
        if (before == "enter" || before == "enter, select B")
            form->ComboBox1Enter();
        if (before == "enter, select B")
            form->ComboBox1->setCurrentIndex(1);
        if (before == "choose B")
            choose(*form, 1);
        if (before.startsWith("create ")) {
            form->Edit2->setText(before.mid(7));
            form->Button5->click();
        }
        setCommandTexts(*form, rowTexts("saved"));
        const QString selected = form->ComboBox1->currentText();
        form->Button35->click();
        QCOMPARE(m_dialogs->questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(ProfileFile(cfgPath()).readString(selected, "CMD_1", " "), rowTexts("saved")[0]);
    }

    void unsafeNameIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what");
        QTest::newRow("closing bracket")
            << QStringLiteral("A]B") << QString::fromUtf8("квадратную скобку «]»");
        QTest::newRow("line feed") << QStringLiteral("A\nB") << QString::fromUtf8("перевод строки");
        QTest::newRow("carriage return")
            << QStringLiteral("A\rB") << QString::fromUtf8("перевод строки");
        QTest::newRow("NUL") << QString("A") + QChar(0) + "B"
                             << QString::fromUtf8("нулевой символ");
        QTest::newRow("outside Windows-1251")
            << QString::fromUtf8("Насос 漢") << QString::fromUtf8("символ «漢»");
    }

    void unsafeNameIsRefused() {
        QFETCH(QString, name);
        QFETCH(QString, what);
        const QByteArray before = sectionBytes("A", rowTexts("A"));
        putFile(before);
        auto form = makeForm();
        setCommandTexts(*form, rowTexts("new"));
        form->Edit2->setText(name);
        form->Button5->click();
        QCOMPARE(m_dialogs->messages.size(), 1);
        const QString message = m_dialogs->messages.first();
        QVERIFY2(message.contains(QString::fromUtf8("«новое имя конфигурации»")) &&
                     message.contains(what),
                 qPrintable(message));
        QCOMPARE(m_dialogs->errors, QStringList());
        QCOMPARE(fileBytes(), before);
        QCOMPARE(listEntries(form->ComboBox1), QStringList{"A"});
        QCOMPARE(form->Edit2->text(), name);
    }

    void unsafeCommandIsRefusedByCreateAndSave() {
        const QByteArray before = sectionBytes("A", rowTexts("A"));
        putFile(before);
        auto form = makeForm();
        form->ComboBox1Enter();
        form->SavedMaxCurrentCommand = QStringLiteral("kept");
        QStringList texts = rowTexts("new");
        texts[5] = QStringLiteral("01.03|\r\nCMD_1=evil|"); // read frequency, key CMD_5
        setCommandTexts(*form, texts);
        form->Edit2->setText(QStringLiteral("B"));

        form->Button5->click();
        form->Button35->click();
        QCOMPARE(m_dialogs->messages.size(), 2);
        for (const QString& message : m_dialogs->messages) {
            QVERIFY2(message.contains(QString::fromUtf8("строке 6 «ЧИТАТЬ. ЧАСТОТУ» (CMD_5)")) &&
                         message.contains(QString::fromUtf8("перевод строки")),
                     qPrintable(message));
        }
        QCOMPARE(fileBytes(), before);
        QCOMPARE(listEntries(form->ComboBox1), QStringList{"A"});
        QCOMPARE(commandTexts(*form), texts);
        QCOMPARE(form->SavedMaxCurrentCommand, QStringLiteral("kept"));

        // A NUL in a command read from the board is refused too.
        texts[5] = QStringLiteral("01.03|");
        texts[8] = QString("01") + QChar(0) + "|";
        setCommandTexts(*form, texts);
        form->Button35->click();
        QCOMPARE(m_dialogs->messages.size(), 3);
        QVERIFY(m_dialogs->messages.last().contains(QString::fromUtf8("строке 9")));
        QVERIFY(m_dialogs->messages.last().contains(QString::fromUtf8("нулевой символ")));
        QCOMPARE(fileBytes(), before);
    }

    void unsafeSelectedNameIsRefusedBySave() {
        // A name written into the file by hand can hold what a name typed here cannot.
        const QByteArray before = QByteArray("[A\0B]\r\nCMD_1=x\r\n", 16);
        putFile(before);
        auto form = makeForm();
        QCOMPARE(listEntries(form->ComboBox1), QStringList{QString("A") + QChar(0) + "B"});
        setCommandTexts(*form, rowTexts("new"));
        form->Button35->click();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages.first().contains(QString::fromUtf8("выбранной в списке")) &&
                     m_dialogs->messages.first().contains(QString::fromUtf8("нулевой символ")),
                 qPrintable(m_dialogs->messages.first()));
        QCOMPARE(fileBytes(), before);
    }

    void failedWriteShowsTheErrorAndStops() {
        QVERIFY(QDir(m_dir->path()).mkdir("cfg.ini"));
        auto form = makeForm();
        setCommandTexts(*form, rowTexts("typed"));
        form->Edit2->setText(QStringLiteral("N"));
        form->Button5->click();
        const QString expected = QStringLiteral("Unable to write to %1.").arg(cfgPath());
        QCOMPARE(m_dialogs->errors, QStringList{expected});
        // The new name was added before the write failed, and stays.
        QCOMPARE(listEntries(form->ComboBox1), QStringList{"N"});

        form->ComboBox1->setCurrentIndex(0);
        form->SavedMaxCurrentCommand = QStringLiteral("kept");
        form->Button35->click();
        QCOMPARE(m_dialogs->errors, (QStringList{expected, expected}));
        QCOMPARE(commandTexts(*form), rowTexts("typed"));
        QCOMPARE(form->SavedMaxCurrentCommand, QStringLiteral("kept"));
    }
};

QTEST_MAIN(ConfigWindowTest)
#include "form_test.moc"
