#pragma once

#include "app/tform1.h"

#include <QLineEdit>
#include <QStringList>

// The nine command edits in the board's order of its stored commands: link check, forward,
// backward, stop, set frequency, read frequency, read current, maximum current, alarm reset.
inline QList<QLineEdit*> commandEdits(const TForm1& form) {
    return {form.Edit1, form.Edit4,  form.Edit3,  form.Edit7, form.Edit17,
            form.Edit8, form.Edit18, form.Edit19, form.Edit26};
}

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
