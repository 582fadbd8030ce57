/*
 * Shows the program's modal boxes on Qt Widgets and decides which object shows them. Callers go
 * through Dialogs::current(), which returns the replacement set by install() or, without one, a
 * single WidgetDialogs built on first use. The boxes take the active window as parent and block in
 * exec(), so the caller has its answer when the call returns.
 */
#include "app/dialogs.h"

#include "link/port_settings_widget.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

namespace {
// Not owned: install() only stores the pointer, so a replacement has to outlive its use or be
// taken out with install(nullptr) before it is destroyed.
Dialogs* installed = nullptr;

void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
} // namespace

Dialogs& Dialogs::current() {
    static WidgetDialogs real;
    if (installed)
        return *installed;
    return real;
}

void Dialogs::install(Dialogs* dialogs) {
    installed = dialogs;
}

void WidgetDialogs::showMessage(const QString& text) {
    showBox(QMessageBox::NoIcon, text);
}

void WidgetDialogs::showError(const QString& text) {
    showBox(QMessageBox::Critical, text);
}

bool WidgetDialogs::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box answers No, so leaving the question without a choice never
    // confirms the step.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDialogs::editPortSettings(PortSettings& settings) {
    PortSettingsDialog dialog(settings, QApplication::activeWindow());
    // The settings dialog opens in the middle of the screen, not over the window.
    dialog.adjustSize();
    // The centring needs the size that adjustSize() has just set, as rect() is half of the sum.
    // The available geometry leaves out taskbars and docks.
    if (const QScreen* screen = dialog.screen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.chosenSettings();
    return true;
}

std::optional<Dialogs::SaveTarget> WidgetDialogs::chooseSaveFile(const QString& title,
                                                                 const QString& proposedName,
                                                                 const QStringList& fileTypes) {
    // Saved files go where the last one went, the home folder at first.
    static QString folder = QDir::homePath();
    QFileDialog dialog(QApplication::activeWindow(), title, QDir(folder).filePath(proposedName),
                       fileTypes.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending gets the one of the first type, "*.txt" say.
    const QRegularExpressionMatch ending =
        QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(fileTypes.value(0));
    // "Журнал (*.txt)" gives the suffix "txt". A first type such as "*.*", or an empty list, does
    // not match, and the name stays as typed.
    if (ending.hasMatch())
        dialog.setDefaultSuffix(ending.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveTarget target;
    target.path = dialog.selectedFiles().constFirst();
    // indexOf() gives -1 for a filter that is not in the list; qMax turns that into 0, the first
    // type, so the index is never negative.
    target.fileType = int(qMax(qsizetype(0), fileTypes.indexOf(dialog.selectedNameFilter())));
    folder = QFileInfo(target.path).absolutePath();
    return target;
}
