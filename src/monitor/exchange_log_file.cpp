/*
 * Turns logged lines into file bytes through a table of ready forms, and one such line back into
 * the board's bytes. The two directions depend on each other: since the writer escapes backslashes
 * and control bytes, the reader can take \x as an escape, and a line feed in the file only ends a
 * line.
 */
#include "monitor/exchange_log_file.h"

#include "base/cp1251.h"

#include <QDateTime>
#include <array>

namespace {

bool writtenAsEscape(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x98 || byte == '\\';
}

// What each of the 256 byte values becomes in the file.
const std::array<QByteArray, 256>& fileForms() {
    static const std::array<QByteArray, 256> forms = [] {
        std::array<QByteArray, 256> table;
        for (int byte = 0; byte < 256; ++byte) {
            // Byte 7 becomes \x07; the padding zero matters because the reader takes exactly two
            // digits.
            if (writtenAsEscape(byte))
                table[byte] = "\\x" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            else
                table[byte] = fromCp1251(QByteArray(1, char(byte))).toUtf8();
        }
        return table;
    }();
    return forms;
}

} // namespace

QByteArray exchangeLogFile(const QList<LoggedLine>& lines, bool withTimes, const QTimeZone& zone) {
    const std::array<QByteArray, 256>& forms = fileForms();
    QByteArray file;
    for (const LoggedLine& line : lines) {
        if (withTimes) {
            file += QDateTime::fromMSecsSinceEpoch(line.arrivedMs, zone)
                        .toString(Qt::ISODateWithMs)
                        .toLatin1();
            file += ' ';
        }
        // Unsigned, so that bytes from 0x80 up index entries 128 to 255 instead of going negative.
        for (unsigned char byte : toCp1251(line.text))
            file += forms[byte];
        file += '\n';
    }
    return file;
}

QByteArray replyOfLogFileLine(const QString& line) {
    QByteArray reply;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash in the file always starts \xNN: the byte 0x5C itself is escaped.
        if (line[i] == u'\\' && i + 3 < line.size() && line[i + 1] == u'x') {
            reply += char(line.mid(i + 2, 2).toInt(nullptr, 16));
            // Skips three of the four characters of \x0A; the loop's own increment passes the
            // last.
            i += 3;
            continue;
        }
        reply += toCp1251(QString(line[i]));
    }
    return reply;
}
