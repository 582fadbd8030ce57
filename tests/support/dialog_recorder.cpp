/*
 * Each override records its arguments before it runs a hook or answers, so a hook already finds
 * the open box in the lists; the port and save-file dialogs don't run whileOpen.
 */
#include "dialog_recorder.h"

void DialogRecorder::showMessage(const QString& text) {
    messages << text;
    if (whileOpen)
        whileOpen();
}

void DialogRecorder::showError(const QString& text) {
    errors << text;
    if (whileOpen)
        whileOpen();
}

bool DialogRecorder::askYesNo(const QString& text) {
    questions << text;
    if (whileOpen)
        whileOpen();
    // Read only after whileOpen has run, so that hook can still change the answer.
    return answerYes;
}

bool DialogRecorder::editPortSettings(PortSettings& settings) {
    // Copied before choosePortSettings edits the caller's object, so the list keeps the opening
    // values; a cancelled dialog leaves that object untouched.
    portDialogs << settings;
    if (!acceptPortDialog)
        return false;
    if (choosePortSettings)
        choosePortSettings(settings);
    return true;
}

std::optional<Dialogs::SaveTarget> DialogRecorder::chooseSaveFile(const QString& title,
                                                                  const QString& proposedName,
                                                                  const QStringList& fileTypes) {
    saveDialogs.append({title, proposedName, fileTypes});
    return saveTarget;
}
