// Reading the commands stored in the board's Flash ROM, writing them back, and the
// board's PROFIBUS DP address.

#include "app/tform1.h"
#include "link/cp1251.h"
#include "link/exchange_port.h"
#include "memory/stored_commands.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void TForm1::wireMemory() {
    bind(Button10, &QPushButton::clicked, &TForm1::Button10Click);
    bind(Button33, &QPushButton::clicked, &TForm1::Button33Click);
    bind(Button6, &QPushButton::clicked, &TForm1::Button6Click);
}

void TForm1::Button10Click() {
    // The commands read are proposed as a new configuration, even before the port is known
    // to be open.
    Edit2->setText(QStringLiteral("NEW_CFG"));
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    for (const StoredCommandRead& stored : kStoredCommandReads) {
        ComPort1->writeBytes(QByteArray(stored.request));
        const QByteArray reply = ComPort1->read(kStoredCommandReplyChars);
        appendLog(reply);
        const QString text = storedCommandText(fromCp1251(reply)) + QLatin1Char('|');
        commandEdit(stored.row)->setText(text);
        if (stored.row == 1)
            Label20->setText(text);
    }
}

void TForm1::Button33Click() {
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    for (const ConfigurationWrite& step : kConfigurationWrites) {
        // The edit's bytes go out as typed. The board's answer is taken up to the length of
        // the text; anything beyond it is left for the next read.
        const QByteArray text = toCp1251(commandEdit(step.row)->text());
        ComPort1->writeBytes(QByteArray(step.prefix) + text);
        appendLog(ComPort1->read(int(text.size())));
    }
}

void TForm1::Button6Click() {
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    ComPort1->writeBytes(QByteArray(kAddressRequest));
    Label12->setText(fromCp1251(ComPort1->read(kAddressReplyChars)));
}
