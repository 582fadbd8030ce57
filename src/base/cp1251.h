#pragma once

#include <QByteArray>
#include <QString>

// The board, cfg.ini and the window all speak 8-bit Windows-1251 text. Every one of
// the 256 byte values maps to its own character and back, so a reply of the board
// survives a round trip through an edit unchanged.
QString fromCp1251(const QByteArray& bytes);
QByteArray toCp1251(const QString& text);
