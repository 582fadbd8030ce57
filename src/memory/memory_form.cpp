// Reading the commands stored in the board's Flash ROM, writing them back, and the
// board's PROFIBUS DP address.

#include "app/tform1.h"
#include "base/cp1251.h"
#include "console/command_rows.h"
#include "memory/memory_operations.h"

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
    const auto replies = readStoredCommands(*ComPort1, [this](const StoredCommandReply& stored) {
        appendLog(stored.reply);
        commandEdit(stored.row)->setText(stored.text);
        if (stored.row == Row::LinkCheck)
            Label20->setText(stored.text);
        paintProgress({commandEdit(stored.row), Label20});
    });
    // Nine bare "|" from a board that said nothing must not be mistaken for its commands: a
    // write that followed would put nine empty commands into the board.
    if (noReplyAtAll(replies))
        showSilentBoardMessage(tr("В полях команд теперь только «|»: не записывайте "
                                  "их в контроллер."));
}

void TForm1::Button33Click() {
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    RowTexts texts;
    for (int row = 1; row <= kCommandRows; ++row)
        texts.at(std::size_t(row - 1)) = commandEdit(row)->text();
    writeStoredCommands(*ComPort1, texts, [this](const ConfigurationWriteReply& step) {
        appendLog(step.reply);
        paintProgress();
    });
}

void TForm1::Button6Click() {
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    Label12->setText(fromCp1251(readAddress(*ComPort1)));
}
