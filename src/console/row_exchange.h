#pragma once

#include "link/exchange_port.h"

#include <QByteArray>
#include <QString>

// One "TS" request: the board runs the command text on the converter as given (hex digits
// ending in "|", checked by no one here) and answers with the converter's reply code.
struct RowReply {
    QByteArray reply; // everything the read returned, exactly
    QString code;     // the reply code cut from it, 0 to 4 characters
};
RowReply exchangeRow(ExchangePort& port, const QString& commandText);

// What the read-frequency row shows for its reply code: the converter's output frequency and
// the motor speed worked out from it.
struct FrequencyReadout {
    double frequencyHz = 0;
    double speedRpm = 0;
};
FrequencyReadout frequencyReadout(const QString& code);

// What the read-current row shows for its reply code: the load current in amperes.
double currentReadout(const QString& code);
