#pragma once

#include <QJsonValue>
#include <QString>

// A JSON value as one line of compact text, as QJsonDocument writes it (keys sorted), except
// for numbers: each in its shortest form of at most 15 significant digits, the precision the
// configurator shows its numbers with, so that a value decoded from the board's digits reads
// as the decimal it stands for (3127 × 0.001 as 3.127, not 3.1270000000000002, the 17 digits
// of the double the multiplication gives). A number JSON cannot hold (NaN, infinite) is null.
QString compactJson(const QJsonValue& value);
