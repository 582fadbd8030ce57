#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>

// One line of the exchange log: a reply of the board as the window shows it, decoded from
// Windows-1251 one character per byte, and when it arrived.
struct LoggedLine {
    qint64 arrivedMs = 0; // milliseconds since 1970-01-01 UTC
    QString text;
};

// The exchange log as a UTF-8 text file that support can read and a program can turn back
// into the board's exact bytes. One line per logged line, each ended by LF. With times,
// each line starts with its arrival in ISO 8601 with milliseconds and the zone's offset,
// then one blank: "2024-05-01T15:00:00.007+03:00 ".
//
// A reply may hold any byte (telemetry frames are binary), so each byte is written as the
// character it is in Windows-1251, except the bytes that would not print or would read
// ambiguously: the control bytes 0x00 to 0x1F, 0x7F, 0x98 (no character in Windows-1251)
// and the backslash 0x5C itself. These are written as \xNN with two upper-case hex digits.
QByteArray exchangeLogFile(const QList<LoggedLine>& lines, bool withTimes, const QTimeZone& zone);

// The board's bytes of one line of such a file, its time (if any) already taken off:
// \xNN back to its byte, every other character to its Windows-1251 byte.
QByteArray replyOfLogFileLine(const QString& line);
