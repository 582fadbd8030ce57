#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct PortSettings;

// Every modal box and dialog of the program goes through here, so that tests can record
// what would be shown instead of blocking on it.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The plain message box: the application's title, the text and OK, no icon.
    virtual void showMessage(const QString& text) = 0;
    // The error display's box: the application's title, an error icon, the text and OK.
    virtual void showError(const QString& text) = 0;
    // A question before a step that cannot be taken back: the application's title, a
    // question icon, the text, Yes and No (No by default). True for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // The port settings dialog, preselected with the given settings. On OK the settings
    // take over the dialog's choices and the result is true; Cancel changes nothing.
    virtual bool editPortSettings(PortSettings& settings) = 0;

    // Where to save a file the program writes (the exchange log, the chart): the chosen
    // path and which of the file types it was saved as.
    struct SaveTarget {
        QString path;
        int fileType = 0; // index into the offered file types
    };
    // The save-file dialog: a title, the proposed file name and the file types offered, as
    // "Журнал (*.txt)". Asks before a file is replaced; nothing on Cancel.
    virtual std::optional<SaveTarget> chooseSaveFile(const QString& title,
                                                     const QString& proposedName,
                                                     const QStringList& fileTypes) = 0;

    static Dialogs& current();
    // Installs a replacement (tests); nullptr puts the real boxes back.
    static void install(Dialogs* dialogs);
};

// The real boxes and dialog, on Qt Widgets.
class WidgetDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    bool editPortSettings(PortSettings& settings) override;
    std::optional<SaveTarget> chooseSaveFile(const QString& title, const QString& proposedName,
                                             const QStringList& fileTypes) override;
};
