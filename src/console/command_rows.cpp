#include "console/command_rows.h"

#include "base/app_error.h"
#include "base/number_conversions.h"

#include <QRegularExpression>

QString replyCode(const QString& reply) {
    // 1-based position of the marker, 0 when the board's line holds none.
    const qsizetype p = reply.indexOf(QLatin1String("r:")) + 1;
    return cutText(reply, p + 3, 2) + cutText(reply, p + 6, 2);
}

ReplyForm rowReplyForm(const QByteArray& reply) {
    const qsizetype marker = reply.indexOf("r:");
    if (marker < 0 || reply.size() != marker + 8)
        return ReplyForm::None;
    for (const qsizetype digit : {marker + 3, marker + 4, marker + 6, marker + 7}) {
        if (hexDigit(QLatin1Char(reply.at(digit))) < 0)
            return ReplyForm::None;
    }
    return ReplyForm::Whole;
}

double driveFrequencyHz(long long code) {
    return double(code) * 0.01;
}

double driveSpeedRpm(double frequencyHz) {
    // 60 rpm per hertz, but through this decimal divisor rather than a factor of 60: the
    // engineers compare the read-out with figures worked out the same way (655.35 Hz shows
    // 39320.99992, not 39321).
    return roundHalfEven(frequencyHz / 0.0166666667, 5);
}

double loadCurrentA(long long code) {
    return double(code) * 0.0005494505494505495;
}

namespace {

[[noreturn]] void periodOutOfRange(const QString& intervalText) {
    throw AppError(QStringLiteral("The interval '%1' is out of range: %2 to %3 ms")
                       .arg(intervalText)
                       .arg(kMinCyclePeriodMs)
                       .arg(kMaxCyclePeriodMs));
}

// A whole number in the integer conversion's own forms, however long.
bool isWholeNumber(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^ *[+-]?(\\$[0-9A-Fa-f]+|0[xX][0-9A-Fa-f]+|[0-9]+)$"));
    return form.match(text).hasMatch();
}

} // namespace

int cyclePeriodMs(const QString& intervalText) {
    int period = 0;
    try {
        period = strToInt(intervalText);
    } catch (const AppError&) {
        // A number too long for the conversion is still a number: say what is wrong with it.
        if (isWholeNumber(intervalText))
            periodOutOfRange(intervalText);
        throw;
    }
    // A period of 0 would leave the row's timer stopped for good (only its own tick reads
    // the edit again) or spinning, and a negative one would wrap into weeks: both are
    // refused like a text that is no number, and the timer keeps the period it has.
    if (period < kMinCyclePeriodMs)
        periodOutOfRange(intervalText);
    return period;
}
