#pragma once

#include <QChar>
#include <QString>

// Number conversions that behave as the original Windows tool's did, error texts included,
// so that what an engineer types or reads back means the same here.

// The decimal separator of the user's regional settings, used to show and read numbers in
// labels. Taken from the system locale on first use; tests may set it.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);

// A whole number in decimal (leading blanks and a sign allowed) or in hexadecimal after a
// "$" or "0x" prefix, fitting 32 bits. Raises "'<text>' is not a valid integer value".
int strToInt(const QString& text);

// A decimal number with the user's decimal separator and an optional exponent; blanks
// around it are allowed. Raises "'<text>' is not a valid floating point value".
double strToFloat(const QString& text);

// General format with at most 15 significant digits: trailing zeros and a separator left
// without digits are dropped, and the user's decimal separator is used.
QString formatLabelNumber(double value);

// The hexadecimal reading rule: leading white space is skipped, an optional sign taken, an
// optional "0x" skipped, then hexadecimal digits of either case read up to the first other
// character. No digit gives 0.
long long readHex(const QString& text);
// The value of one hexadecimal digit of either case, or -1 for any other character.
int hexDigit(QChar c);

// The value rounded to the given number of decimal places, a half going to the even
// neighbour.
double roundHalfEven(double value, int decimals);

// Up to count characters of text from the 1-based position start; a cut that starts
// beyond the end, or has no count, is empty, and one that runs past the end is clipped.
QString cutText(const QString& text, qsizetype start, qsizetype count);
