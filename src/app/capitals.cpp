#include "app/capitals.h"

#include <QLineEdit>
#include <QLocale>

QString toCapitals(const QString& text) {
    return QLocale().toUpper(text);
}

void setCapitals(QLineEdit* edit) {
    edit->setProperty("capitals", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = toCapitals(text);
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

bool hasCapitals(const QLineEdit* edit) {
    return edit->property("capitals").toBool();
}
