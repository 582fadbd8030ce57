/*
 * Reads numbers out of text and writes them back as label text. strToInt and strToFloat take the
 * whole text or throw AppError with that text quoted, while readHex keeps what it could read and
 * does not throw. strToFloat and formatLabelNumber share one decimal separator, kept in a
 * function-local static, so a change through setDecimalSeparator counts from their next call.
 * strToInt and readHex both rely on hexDigit.
 */
#include "base/number_conversions.h"

#include "base/app_error.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Returns a reference so that setDecimalSeparator can assign through it. The lambda runs once, at
// the first call; an empty decimal point from the locale becomes '.'.
QChar& separatorSetting() {
    static QChar separator = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.isEmpty() ? QLatin1Char('.') : point.front();
    }();
    return separator;
}

bool isDecimalDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

[[noreturn]] void notAnInteger(const QString& text) {
    throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void notAFloat(const QString& text) {
    throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

} // namespace

QChar decimalSeparator() {
    return separatorSetting();
}

void setDecimalSeparator(QChar separator) {
    separatorSetting() = separator;
}

int strToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');

    bool hex = false;
    if (i < n && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Catches a text with nothing after the blanks, sign or prefix, such as "", "-" or "$", which
    // would otherwise come out as 0.
    if (i == n)
        notAnInteger(text);

    unsigned long long magnitude = 0;
    for (; i < n; ++i) {
        const int digit =
            hex ? hexDigit(text[i]) : (isDecimalDigit(text[i]) ? text[i].unicode() - '0' : -1);
        if (digit < 0)
            notAnInteger(text);
        // The limit is tested after each digit, so magnitude enters this line at 0xFFFFFFFF at
        // most and the 64-bit product cannot overflow, however long the text is.
        magnitude = magnitude * (hex ? 16 : 10) + unsigned(digit);
        // Hexadecimal takes all 32 bits (so $FFFFFFFF is -1); decimal must fit a signed int.
        const unsigned long long limit =
            hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
        if (magnitude > limit)
            notAnInteger(text);
    }
    // The negation is unsigned and the low 32 bits are kept: -2147483648 gives the bits
    // 0x80000000, the smallest int, whose magnitude a signed int could not hold.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<int>(bits);
}

double strToFloat(const QString& text) {
    const QChar sep = decimalSeparator();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;

    // Rebuild the number in the C locale's form, checking its shape on the way.
    QByteArray plain;
    qsizetype i = begin;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        plain += char(text[i++].unicode());
    int mantissaDigits = 0;
    while (i < end && isDecimalDigit(text[i])) {
        plain += char(text[i++].unicode());
        ++mantissaDigits;
    }
    if (i < end && text[i] == sep) {
        plain += '.';
        ++i;
        while (i < end && isDecimalDigit(text[i])) {
            plain += char(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    // Digits on both sides of the separator count together, so with a comma as separator "5," and
    // ",5" pass and a lone "," is refused.
    if (mantissaDigits == 0)
        notAFloat(text);
    if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            plain += char(text[i++].unicode());
        int exponentDigits = 0;
        while (i < end && isDecimalDigit(text[i])) {
            plain += char(text[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            notAFloat(text);
    }
    if (i != end)
        notAFloat(text);
    const double value = std::strtod(plain.constData(), nullptr);
    if (std::isinf(value))
        notAFloat(text);
    return value;
}

QString formatLabelNumber(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too, so it shows as 0 without a minus sign.
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits and the decimal exponent of the first one.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const QString scientific = QString::fromLatin1(buffer);
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    // The exponent is read from the printed text because rounding can raise it: 9.999999999999999
    // prints with exponent 1, not 0.
    const int exponent = scientific.mid(ePos + 1).toInt();
    const bool negative = scientific.startsWith(QLatin1Char('-'));
    QString digits = scientific.left(ePos).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result;
    // Plain notation covers exponents from -5 to 14: 0.00001 is written out, while 0.000001
    // becomes 1E-6.
    if (exponent >= 15 || exponent < -5) {
        result = digits.left(1);
        if (digits.size() > 1)
            result += decimalSeparator() + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        result = QLatin1Char('0') + QString(decimalSeparator()) +
                 QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        // The number of digits before the separator. Digits 12345 with exponent 3 give 4 and are
        // split after 1234; digits 15 with the same exponent are filled up to 1500.
        const int whole = exponent + 1;
        if (digits.size() <= whole) {
            result = digits + QString(whole - digits.size(), QLatin1Char('0'));
        } else {
            result = digits.left(whole) + decimalSeparator() + digits.mid(whole);
        }
    }
    return negative ? QLatin1Char('-') + result : result;
}

long long readHex(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    if (i + 1 < n && text[i] == QLatin1Char('0') &&
        (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;
    long long value = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        // Stops before value * 16 + digit could pass the largest long long; the digit that does
        // not fit and those after it stay unread.
        if (value > (std::numeric_limits<long long>::max() >> 4))
            break;
        value = value * 16 + digit;
    }
    return negative ? -value : value;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The half-to-even rule comes from nearbyint under the default rounding mode. With decimals -1 the
// factor is 10, so 25 becomes 2.5, then 2, then 20, while 35 becomes 40.
double roundHalfEven(double value, int decimals) {
    // As the original's rounding does it: divide by the power of ten, round to the nearest
    // whole number (a half to the even one), multiply back.
    const double factor = std::pow(10.0, -decimals);
    return std::nearbyint(value / factor) * factor;
}

// A start below 1 counts as 1 without shortening count. Start 3 and count 2 on "abcdef" become
// mid(2, 2), which is "cd".
QString cutText(const QString& text, qsizetype start, qsizetype count) {
    if (count <= 0 || start > text.size())
        return QString();
    return text.mid(qMax<qsizetype>(start, 1) - 1, count);
}
