#pragma once

#include "app/tform1.h"
#include "console/command_rows.h"

#include <QLineEdit>
#include <QStringList>

// The nine command edits in the board's order of its stored commands: link check, forward,
// backward, stop, set frequency, read frequency, read current, maximum current, alarm reset.
inline QList<QLineEdit*> commandEdits(const TForm1& form) {
    QList<QLineEdit*> edits;
    for (int row = 1; row <= kCommandRows; ++row)
        edits << form.commandEdit(row);
    return edits;
}

// The nine command texts, rows 1 to 9 from the top of the screen.
inline QStringList commandTexts(const TForm1& form) {
    QStringList texts;
    for (const QLineEdit* edit : commandEdits(form))
        texts << edit->text();
    return texts;
}

inline void setCommandTexts(const TForm1& form, const QStringList& texts) {
    const QList<QLineEdit*> edits = commandEdits(form);
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(texts.value(i));
}
