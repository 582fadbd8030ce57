#pragma once

#include "app/dialogs.h"
#include "link/port_settings.h"

#include <QStringList>
#include <functional>

// Stands in for every modal box and dialog while it exists: records what would have been
// shown and returns at once, as if the user had pressed OK (or Cancel, for the port
// settings dialog when acceptPortDialog is false, and for the save-file dialog while
// saveTarget holds nothing; Yes to a question unless answerYes is false).
class DialogRecorder : public Dialogs {
public:
    DialogRecorder() { Dialogs::install(this); }
    ~DialogRecorder() override { Dialogs::install(nullptr); }

    QStringList messages;            // plain message boxes, in order
    QStringList errors;              // error display boxes, in order
    QList<PortSettings> portDialogs; // the settings each port dialog opened with
    QStringList questions;           // Yes/No questions, in order

    struct SaveDialog {
        QString title;
        QString proposedName;
        QStringList fileTypes;
    };
    QList<SaveDialog> saveDialogs; // every save-file dialog, in order

    bool acceptPortDialog = true;
    bool answerYes = true;
    // What the user chooses in the save-file dialog; nothing for Cancel.
    std::optional<SaveTarget> saveTarget;
    // What the user changes in the port settings dialog before OK.
    std::function<void(PortSettings&)> choosePortSettings;
    // Runs while a box is open, as the event loop would while a real box waits for OK.
    std::function<void()> whileOpen;

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    bool editPortSettings(PortSettings& settings) override;
    std::optional<SaveTarget> chooseSaveFile(const QString& title, const QString& proposedName,
                                             const QStringList& fileTypes) override;
};
