#include "console/row_exchange.h"

#include "base/number_conversions.h"
#include "console/command_rows.h"

RowReply exchangeRow(ExchangePort& port, const QString& commandText) {
    port.writeText(QStringLiteral("TS") + commandText);
    RowReply result;
    result.reply = port.read(kRowReplyChars, rowReplyForm);
    result.code = replyCode(fromCp1251(result.reply));
    return result;
}

FrequencyReadout frequencyReadout(const QString& code) {
    FrequencyReadout readout;
    readout.frequencyHz = driveFrequencyHz(readHex(code));
    readout.speedRpm = driveSpeedRpm(readout.frequencyHz);
    return readout;
}

double currentReadout(const QString& code) {
    return loadCurrentA(readHex(code));
}
