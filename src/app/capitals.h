#pragma once

class QLineEdit;
class QString;

// The letters of a text in capitals, Latin and Cyrillic alike, under the user's locale.
QString toCapitals(const QString& text);

// Puts the text of an edit into capitals, keeping the cursor where it was; the text is
// written back only when it changes.
void capitalizeText(QLineEdit* edit);

// Makes an edit turn every letter typed into it into a capital. Texts that the program
// itself puts into the edit (a configuration, a reply of the board) stay as they are.
void setCapitals(QLineEdit* edit);
bool hasCapitals(const QLineEdit* edit);
