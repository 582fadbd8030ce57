/*
 * Cuts the version text out of a board's reply and checks whether the raw bytes have the form that
 * cut expects.
 */
#include "link/version_reply.h"

std::optional<QString> versionText(const QString& reply) {
    const qsizetype bar = reply.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return std::nullopt;
    QString version = reply.left(bar);
    const qsizetype nul = version.indexOf(QChar(0));
    if (nul >= 0)
        version.truncate(nul);
    return version;
}

ReplyForm versionReplyForm(const QByteArray& reply) {
    const qsizetype bar = reply.indexOf('|');
    // The first bar must also be the last byte, so "1.2|x" and "1.2||" are both None.
    if (bar < 0 || bar != reply.size() - 1)
        return ReplyForm::None;
    qsizetype textEnd = bar;
    // Steps back over padding: in "1.2" NUL NUL "|" the bar is at 5 and the text ends at 3. A NUL
    // between characters stays inside and fails the check below.
    while (textEnd > 0 && reply.at(textEnd - 1) == '\0')
        --textEnd;
    if (textEnd == 0)
        return ReplyForm::None;
    for (qsizetype i = 0; i < textEnd; ++i) {
        const auto byte = static_cast<unsigned char>(reply.at(i));
        if (byte < 0x20 || byte == 0x7F || byte == 0x98)
            return ReplyForm::None;
    }
    return ReplyForm::Whole;
}
