/*
 * Capitalizes edit fields as the user types, and marks such fields with a dynamic property that
 * can be queried later.
 */
#include "app/capitals.h"

#include <QLineEdit>
#include <QLocale>

QString toCapitals(const QString& text) {
    return QLocale().toUpper(text);
}

void capitalizeText(QLineEdit* edit) {
    const QString text = edit->text();
    const QString upper = toCapitals(text);
    if (upper == text)
        return;
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(qMin<int>(cursor, int(upper.size())));
}

void setCapitals(QLineEdit* edit) {
    edit->setProperty("capitals", true);
    // textEdited is not emitted by setText, so the rewrite does not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { capitalizeText(edit); });
}

bool hasCapitals(const QLineEdit* edit) {
    return edit->property("capitals").toBool();
}
