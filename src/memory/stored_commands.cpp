/*
 * Cuts the command text out of a Flash reply by two markers and a hex length, and separately
 * judges whether a reply has the shape this cut relies on. The cut itself refuses nothing, so a
 * caller that must tell a command from noise needs storedCommandReplyForm as well. Their offsets,
 * 1-based in one and 0-based in the other, have to change together.
 */
#include "memory/stored_commands.h"

#include "base/cp1251.h"
#include "base/number_conversions.h"

QString storedCommandText(const QString& reply) {
    // 1-based positions, 0 when the marker is missing, as the board's engineers count them.
    const qsizetype textMarker = reply.indexOf(QLatin1Char('>')) + 1;
    const qsizetype terminator = reply.indexOf(QLatin1String("7C")) + 1;
    // In "R1>  01.06.00.01.7C 07" the markers are 3 and 18, the length at 21 reads 7, and the text
    // is 12 characters from position 6.
    const long long length = readHex(cutText(reply, terminator + 3, 2));
    return cutText(reply, textMarker + 3, 3 * (length - 3));
}

QString storedCommandEditText(const QByteArray& reply) {
    return storedCommandText(fromCp1251(reply)) + QLatin1Char('|');
}

ReplyForm storedCommandReplyForm(const QByteArray& reply) {
    const qsizetype marker = reply.indexOf('>');
    const qsizetype terminator = reply.indexOf("7C");
    if (marker < 0 || terminator < 0)
        return ReplyForm::None;
    const qsizetype lengthAt = terminator + 3;
    if (reply.size() < lengthAt + 2)
        return ReplyForm::None;
    const int high = hexDigit(QLatin1Char(reply.at(lengthAt)));
    const int low = hexDigit(QLatin1Char(reply.at(lengthAt + 1)));
    if (high < 0 || low < 0 || 16 * high + low < 3)
        return ReplyForm::None;
    const qsizetype textAt = marker + 3;
    const qsizetype textChars = 3 * qsizetype(16 * high + low - 3);
    if (marker < terminator)
        return textAt + textChars == terminator && reply.size() == lengthAt + 2 ? ReplyForm::Whole
                                                                                : ReplyForm::None;
    if (marker != lengthAt + 2)
        return ReplyForm::None;
    const qsizetype got = reply.size() - textAt;
    if (got == textChars)
        return ReplyForm::Whole;
    // got is -2 when the reply stops right at ">"; without the check against 0, an expected length
    // of 0 would pass that as Open.
    return got >= 0 && got < textChars && got >= textChars - 2 ? ReplyForm::Open : ReplyForm::None;
}
