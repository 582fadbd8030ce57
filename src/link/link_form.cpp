// Opening and closing the board's port, the firmware version and the link-check byte.

#include "app/dialogs.h"
#include "app/error_display.h"
#include "app/tform1.h"
#include "console/command_rows.h"
#include "link/exchange_port.h"
#include "link/link_operations.h"
#include "link/packet_collector.h"
#include "monitor/exchange_log_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

void TForm1::wireLink() {
    bind(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    bind(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    bind(Button11, &QPushButton::clicked, &TForm1::Button11Click);
    bind(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    connect(ComPort1, &ExchangePort::unreadInput, ComDataPacket1, &PacketCollector::append);
    connect(ComDataPacket1, &PacketCollector::packet, this, [this](const QByteArray& packet) {
        runHandler([&] { ComDataPacket1Packet(packet); });
    });
    // A vanished adapter closes the port the way the close button does, and says so once.
    connect(ComPort1, &ExchangePort::deviceLost, this,
            [this] { runHandler([this] { Button1Click(); }); });
    connect(ComPort1, &ExchangePort::errorWhileIdle, this, &showErrorDisplay);
}

void TForm1::Button2Click() {
    PortSettings settings = ComPort1->settings();
    if (Dialogs::current().editPortSettings(settings))
        ComPort1->setSettings(settings);
    openPort();
}

void TForm1::openPort() {
    ComPort1->open();
    Button11Click();
    Button2->setEnabled(false);
    Button1->setEnabled(true);
    // A wrong port, an unpowered board or a broken cable would otherwise look like an open
    // that went well.
    if (m_versionQueryGotNothing)
        showSilentBoardMessage();
}

void TForm1::Button1Click() {
    for (QCheckBox* box : {commandRow(Row::LinkCheck).cycle, CheckBox1,
                           commandRow(Row::ReadCurrent).cycle, commandRow(Row::MaxCurrent).cycle})
        box->setChecked(false);
    StaticText14->setText(tr("Версия прошивки"));
    stopRecording();
    ComPort1->close();
    Button2->setEnabled(true);
    Button1->setEnabled(false);
}

// Unread input has no reader: the board's chatter between requests is dropped here.
void TForm1::ComDataPacket1Packet(const QByteArray&) {}

void TForm1::Button11Click() {
    // The board may take the whole read to answer: the window is drawn as it now stands
    // (where the settings dialog was, too) rather than left as it was before the open.
    paintProgress({this});
    const VersionReply answer = queryVersion(*ComPort1);
    m_versionQueryGotNothing = answer.reply.isEmpty();
    if (!answer.version)
        return;
    StaticText14->setText(*answer.version);
    Memo1->appendLine(*answer.version);
}

void TForm1::showSilentBoardMessage(const QString& more) {
    QString text = tr("Контроллер не ответил на порту %1: проверьте порт, кабель и "
                      "питание платы.")
                       .arg(ComPort1->settings().portName);
    if (!more.isEmpty())
        text += QLatin1Char('\n') + more;
    Dialogs::current().showMessage(text);
}

void TForm1::Button4Click() {
    if (!ComPort1->connected()) {
        showNotConnectedWarning();
        return;
    }
    sendLinkCheck(*ComPort1);
}
