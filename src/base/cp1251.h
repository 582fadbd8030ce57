#pragma once

#include <QByteArray>
#include <QString>

// The board, cfg.ini and the window all speak 8-bit Windows-1251 text. Every one of
// the 256 byte values maps to its own character and back, so a reply of the board
// survives a round trip through an edit unchanged.
QString fromCp1251(const QByteArray& bytes);
QByteArray toCp1251(const QString& text);

// Bytes as a line of text that shows exactly what came: each byte as its Windows-1251
// character, except the bytes that would not print or would read ambiguously (0x00 to 0x1F,
// 0x7F, 0x98, which has no character, and the backslash 0x5C itself), which show as \xNN
// with two upper-case hex digits. The exchange log's file writes its lines by the same rule.
QString shownCp1251(const QByteArray& bytes);
