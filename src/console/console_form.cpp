// The command rows: the "TS" test request of each row, the three rows that repeat on their
// timers with the frequency, speed and current read-outs, and the send buttons of the test
// window.

#include "app/capitals.h"
#include "app/event_hook.h"
#include "app/tform1.h"
#include "base/number_conversions.h"
#include "console/command_rows.h"
#include "console/row_exchange.h"
#include "link/exchange_port.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Where a row's reply code goes: a reply edit, or the read-outs of the read rows.
using ReplyCodeSink = std::function<void(const QString& code)>;

ReplyCodeSink intoEdit(QLineEdit* replyEdit) {
    return [replyEdit](const QString& code) {
        if (replyEdit->text() != code)
            replyEdit->setText(code);
    };
}

// A row's "TS" request with the command as typed, when the port is open. A closed port
// unticks cycleBox.
void rowExchange(TForm1& form, const QLineEdit* commandEdit, const ReplyCodeSink& showCode,
                 QCheckBox* cycleBox) {
    if (!form.ComPort1->connected()) {
        // Unticked before the warning: ticks that come while the box is open then find the
        // cycle off, and neither send nor warn again.
        cycleBox->setChecked(false);
        form.showNotConnectedWarning();
        return;
    }
    const RowReply answer = exchangeRow(*form.ComPort1, commandEdit->text());
    form.appendLog(answer.reply);
    showCode(answer.code);
}

// A row that can cycle: its own cycle box is unticked by a closed port.
void cyclingRowExchange(TForm1& form, Row::Id row, const ReplyCodeSink& showCode) {
    const CommandRow controls = form.commandRow(row);
    rowExchange(form, controls.command, showCode, controls.cycle);
}

// A row of the test window, sent once per press: its code goes into its reply edit, and a
// closed port ends the link-check row's cycle, as its own row has none.
void testWindowRowExchange(TForm1& form, Row::Id row) {
    const CommandRow controls = form.commandRow(row);
    rowExchange(form, controls.command, intoEdit(controls.reply),
                form.commandRow(Row::LinkCheck).cycle);
}

// A tick of a row timer re-reads the row's interval, so the engineer can change the pace of
// a running cycle, and then sends the row if its cycle is ticked.
void cycleTick(TForm1& form, QTimer* timer, Row::Id row, void (TForm1::*send)()) {
    const CommandRow controls = form.commandRow(row);
    const int period = cyclePeriodMs(controls.interval->text());
    if (timer->interval() != period) {
        if (timer->isActive())
            timer->start(period); // the next tick comes one new period from now
        else
            timer->setInterval(period);
    }
    if (controls.cycle->isChecked())
        (form.*send)();
}

} // namespace

void TForm1::wireConsole() {
    bind(BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
    bind(BitBtn3, &QPushButton::clicked, &TForm1::BitBtn3Click);
    bind(BitBtn4, &QPushButton::clicked, &TForm1::BitBtn4Click);
    bind(BitBtn5, &QPushButton::clicked, &TForm1::BitBtn5Click);
    bind(BitBtn6, &QPushButton::clicked, &TForm1::BitBtn6Click);
    bind(BitBtn7, &QPushButton::clicked, &TForm1::BitBtn7Click);
    bind(BitBtn8, &QPushButton::clicked, &TForm1::BitBtn8Click);
    bind(BitBtn9, &QPushButton::clicked, &TForm1::BitBtn9Click);
    bind(BitBtn10, &QPushButton::clicked, &TForm1::BitBtn10Click);
    bind(Timer2, &QTimer::timeout, &TForm1::Timer2Timer);
    bind(Timer3, &QTimer::timeout, &TForm1::Timer3Timer);
    bind(Timer4, &QTimer::timeout, &TForm1::Timer4Timer);

    struct CapitalsHandlers {
        QLineEdit* edit;
        void (TForm1::*click)();
        void (TForm1::*enter)();
        void (TForm1::*exit)();
    };
    for (const CapitalsHandlers& h :
         {CapitalsHandlers{Edit1, &TForm1::Edit1Click, &TForm1::Edit1Enter, &TForm1::Edit1Exit},
          CapitalsHandlers{Edit4, &TForm1::Edit4Click, &TForm1::Edit4Enter, &TForm1::Edit4Exit}}) {
        hookEvents(h.edit, [this, h](QEvent* event) {
            void (TForm1::*handler)() = nullptr;
            switch (event->type()) {
            case QEvent::FocusIn:
                if (isFocusEntry(h.edit, event))
                    handler = h.enter;
                break;
            case QEvent::FocusOut:
                handler = h.exit;
                break;
            case QEvent::MouseButtonRelease: {
                // A click is a left button let go over the edit.
                const auto* mouse = static_cast<const QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton &&
                    h.edit->rect().contains(mouse->position().toPoint()))
                    handler = h.click;
                break;
            }
            default:
                break;
            }
            if (handler)
                runHandler([&] { (this->*handler)(); });
        });
    }
}

// ---- Rows 1, 6 and 7: the rows that can cycle ----

void TForm1::BitBtn2Click() {
    cyclingRowExchange(*this, Row::LinkCheck, intoEdit(commandRow(Row::LinkCheck).reply));
}

void TForm1::BitBtn3Click() {
    cyclingRowExchange(*this, Row::ReadFrequency, [this](const QString& code) {
        const FrequencyReadout readout = frequencyReadout(code);
        Label18->setText(formatLabelNumber(readout.frequencyHz));
        Label15->setText(formatLabelNumber(readout.speedRpm));
        recordValues(QStringLiteral("read-out"),
                     {readout.frequencyHz, readout.speedRpm, std::nullopt});
    });
}

void TForm1::BitBtn4Click() {
    cyclingRowExchange(*this, Row::ReadCurrent, [this](const QString& code) {
        const double current = currentReadout(code);
        Label23->setText(formatLabelNumber(current));
        recordValues(QStringLiteral("read-out"), {std::nullopt, std::nullopt, current});
    });
}

void TForm1::Timer2Timer() {
    cycleTick(*this, Timer2, Row::LinkCheck, &TForm1::BitBtn2Click);
}
void TForm1::Timer3Timer() {
    cycleTick(*this, Timer3, Row::ReadFrequency, &TForm1::BitBtn3Click);
}
void TForm1::Timer4Timer() {
    cycleTick(*this, Timer4, Row::ReadCurrent, &TForm1::BitBtn4Click);
}

// The link-check and forward rows' commands are put into capitals whenever the engineer
// moves into the edit, out of it or clicks it; the forward row's edit has no capitals of its
// own while typing, so a command typed there in lower case is sent in capitals.
void TForm1::Edit1Click() {
    capitalizeText(commandEdit(Row::LinkCheck));
}
void TForm1::Edit1Enter() {
    capitalizeText(commandEdit(Row::LinkCheck));
}
void TForm1::Edit1Exit() {
    capitalizeText(commandEdit(Row::LinkCheck));
}
void TForm1::Edit4Click() {
    capitalizeText(commandEdit(Row::Forward));
}
void TForm1::Edit4Enter() {
    capitalizeText(commandEdit(Row::Forward));
}
void TForm1::Edit4Exit() {
    capitalizeText(commandEdit(Row::Forward));
}

// ---- The test window: rows sent once per press ----

void TForm1::BitBtn5Click() {
    testWindowRowExchange(*this, Row::SetFrequency);
}
void TForm1::BitBtn6Click() {
    testWindowRowExchange(*this, Row::Stop);
}
void TForm1::BitBtn7Click() {
    testWindowRowExchange(*this, Row::Backward);
}
void TForm1::BitBtn8Click() {
    testWindowRowExchange(*this, Row::Forward);
}
void TForm1::BitBtn9Click() {
    testWindowRowExchange(*this, Row::MaxCurrent);
}
void TForm1::BitBtn10Click() {
    testWindowRowExchange(*this, Row::AlarmReset);
}
