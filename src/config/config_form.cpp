// The configurations column: the list of the configurations in cfg.ini, loading one into
// the nine command edits, creating a new one from the edits and saving the edits back.

#include "app/dialogs.h"
#include "app/error_display.h"
#include "app/event_hook.h"
#include "app/tform1.h"
#include "config/command_slots.h"
#include "config/config_location.h"
#include "config/configurations.h"
#include "console/command_rows.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Only the selected entry names a configuration; what is typed into the list's own field
// is not read. An empty entry counts as no selection.
QString selectedConfigurationName(const QComboBox* list) {
    const int index = list->currentIndex();
    return index < 0 ? QString() : list->itemText(index);
}

// Adds entries at the end of the list and leaves the selection where it was: adding to an
// empty list would otherwise select the first entry and put its name into the field.
void appendEntries(QComboBox* list, const QStringList& names) {
    if (names.isEmpty())
        return;
    const QSignalBlocker quiet(list);
    const int selected = list->currentIndex();
    const QString typed = list->currentText();
    list->addItems(names);
    if (list->currentIndex() != selected) {
        list->setCurrentIndex(selected);
        list->setEditText(typed);
    }
}

// A missing file, section or key empties the edit.
void readConfiguration(TForm1& form, const ProfileFile& file, const QString& name) {
    const RowTexts texts = readConfigurationTexts(file, name);
    for (int row = 1; row <= kCommandRows; ++row)
        form.commandEdit(row)->setText(texts.at(std::size_t(row - 1)));
}

// The nine edits in one replace of the file: a write that fails leaves the file as it was.
void writeConfiguration(const TForm1& form, ProfileFile& file, const QString& name) {
    RowTexts texts;
    for (int row = 1; row <= kCommandRows; ++row)
        texts.at(std::size_t(row - 1)) = form.commandEdit(row)->text();
    writeConfigurationTexts(file, name, texts);
}

// A row caption without the run of dashes and arrows that points at its edit.
QString rowName(const TForm1& form, int row) {
    QString caption = form.commandRow(row).caption->text();
    while (!caption.isEmpty() && QStringLiteral(" -<>").contains(caption.back()))
        caption.chop(1);
    return caption;
}

// A name or a command text that would break the lines of cfg.ini (and with them the other
// configurations in it) is refused before anything is written. Says which field holds
// what, and returns true when it has refused.
bool refuseUnstorable(const TForm1& form, const QString& name, const QString& nameRefusal) {
    QString message;
    const QString inName = unstorableInName(name);
    if (!inName.isEmpty()) {
        message = nameRefusal.arg(inName);
    } else {
        for (const CommandSlot& slot : kCommandSlots) {
            const QString inCommand = unstorableInCommand(form.commandEdit(slot.row)->text());
            if (inCommand.isEmpty())
                continue;
            message = TForm1::tr("Команда в строке %1 «%2» (%3) содержит %4. Такая команда "
                                 "испортит файл cfg.ini: ничего не записано, исправьте "
                                 "команду!")
                          .arg(QString::number(slot.row), rowName(form, slot.row),
                               QLatin1String(slot.key), inCommand);
            break;
        }
    }
    if (message.isEmpty())
        return false;
    Dialogs::current().showMessage(message);
    return true;
}

// Events of the list that run the load. With an editable list the events land on the list
// or on its field: focus and keys on the list (the field passes its focus to it), a double
// click on whichever of the two is under the mouse. An event that the field leaves to the
// list reaches both; it runs its handler once, where it landed first.
void onListEvent(TForm1& form, const QWidget* receiver, QEvent* event) {
    const QComboBox* list = form.ComboBox1;
    const QLineEdit* field = list->lineEdit();
    switch (event->type()) {
    case QEvent::FocusIn:
        // Coming back from the drop-down list, or into the window with the list that had
        // the focus when the window was left, is no entry; a click on the list from another
        // control is, whichever window was active before.
        if (form.isFocusEntry(list, event))
            runHandler([&] { form.ComboBox1Enter(); });
        return;
    case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (receiver == list && field && field->geometry().contains(at))
            return;
        runHandler([&] { form.ComboBox1DblClick(); });
        return;
    }
    case QEvent::KeyPress: {
        if (receiver == list && field && QApplication::focusWidget() == field)
            return;
        runHandler([&] { form.ComboBox1KeyDown(); });
        if (!static_cast<QKeyEvent*>(event)->text().isEmpty())
            runHandler([&] { form.ComboBox1KeyPress(); });
        return;
    }
    default:
        return;
    }
}

} // namespace

void TForm1::wireConfig() {
    // A change of selection by mouse or by key comes as one signal; it stands for both the
    // click and the select of the list, in that order.
    bind(ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Click);
    bind(ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Select);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { m_selectionHeld = false; });
    hookEvents(ComboBox1, [this](QEvent* event) { onListEvent(*this, ComboBox1, event); });
    if (QLineEdit* field = ComboBox1->lineEdit())
        hookEvents(field, [this, field](QEvent* event) { onListEvent(*this, field, event); });
    bind(Button34, &QPushButton::clicked, &TForm1::Button34Click);
    bind(Button5, &QPushButton::clicked, &TForm1::Button5Click);
    bind(Button35, &QPushButton::clicked, &TForm1::Button35Click);
}

// The list shows the file's configurations with the first one selected, quietly: the
// command edits stay empty until the first event of the list loads it. A file that is
// refused (too large) leaves the list empty, with the error display saying why.
void TForm1::fillConfigurationList() {
    const ProfileFile file(configFilePath());
    const QSignalBlocker quiet(ComboBox1);
    runHandler([&] { ComboBox1->addItems(file.readSections()); });
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

void TForm1::ComboBox1Enter() {
    Button34Click();
}

void TForm1::ComboBox1Click() {
    Button34Click();
}

void TForm1::ComboBox1Select() {
    Button34Click();
}

void TForm1::ComboBox1DblClick() {
    Button34Click();
}

// Every key, Shift and the arrows too, reloads the selected configuration before the key
// itself takes effect.
void TForm1::ComboBox1KeyDown() {
    Button34Click();
}

void TForm1::ComboBox1KeyPress() {}

// Loads the selected configuration into the nine command edits, dropping what was typed
// into them. With nothing selected it lists the file's configurations again at the end of
// the list, so that names written by hand or by a create since the start can be picked.
void TForm1::Button34Click() {
    const QString name = selectedConfigurationName(ComboBox1);
    const ProfileFile file(configFilePath());
    if (!name.isEmpty()) {
        readConfiguration(*this, file, name);
        m_selectionHeld = true;
    } else {
        appendEntries(ComboBox1, file.readSections());
    }
}

// Stores the nine command edits under the name in Edit2, as typed. The new entry is not
// selected, so the edits are not reloaded and the selected configuration stays the one a
// save goes to.
void TForm1::Button5Click() {
    const QString newName = Edit2->text();
    if (refuseUnstorable(*this, newName,
                         TForm1::tr("Имя в поле «новое имя конфигурации» содержит %1. Такое "
                                    "имя испортит файл cfg.ini: ничего не записано, "
                                    "исправьте имя!")))
        return;
    const bool intoSelected = newName == selectedConfigurationName(ComboBox1);
    if (!intoSelected)
        appendEntries(ComboBox1, {newName});
    ProfileFile file(configFilePath());
    writeConfiguration(*this, file, newName);
    if (intoSelected)
        m_selectionHeld = true;
}

// Stores the nine command edits into the selected configuration and shows what the file
// now holds. The maximum-current row's command becomes the command that taking back the
// max-current override puts back.
void TForm1::Button35Click() {
    const QString name = selectedConfigurationName(ComboBox1);
    if (name.isEmpty()) {
        Dialogs::current().showMessage(
            TForm1::tr("создайте новое имя конфигурации, а затем редактируйте!"));
        return;
    }
    if (refuseUnstorable(*this, name,
                         TForm1::tr("Имя конфигурации, выбранной в списке, содержит %1. "
                                    "Такое имя испортит файл cfg.ini: ничего не записано.")))
        return;
    // At start the first configuration is selected but not loaded: a save then would
    // replace its nine commands with the empty edits, or with the board's, unasked.
    if (!m_selectionHeld &&
        !Dialogs::current().askYesNo(TForm1::tr("Заменить конфигурацию «%1» текстами из "
                                                "полей? Она ещё не загружалась в поля.")
                                         .arg(name)))
        return;
    ProfileFile file(configFilePath());
    writeConfiguration(*this, file, name);
    readConfiguration(*this, file, name);
    m_selectionHeld = true;
    SavedMaxCurrentCommand = commandEdit(Row::MaxCurrent)->text();
}
