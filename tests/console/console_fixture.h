#pragma once

// What the command-row tests share: the window with a scripted or real port, the rows and
// the texts the engineer sees.

#include "app/tform1.h"
#include "console/command_rows.h"
#include "window_texts.h"
#include "window_timers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <vector>

// A reply of the board padded to the 40 characters a row reads, so that a read over a real
// line returns as soon as the reply is in instead of waiting out its time-out.
inline QByteArray fullReply(const QByteArray& reply) {
    return reply + QByteArray(40 - reply.size(), '.');
}

// One send button with the controls its exchange uses.
struct SendRow {
    const char* name;
    QPushButton* TForm1::*button;
    void (TForm1::*handler)();
    QLineEdit* TForm1::*command;
    QLineEdit* TForm1::*reply;    // nullptr for the read rows, which fill labels instead
    QCheckBox* TForm1::*cycleBox; // unticked when the port is closed
};

inline const std::vector<SendRow>& sendRows() {
    static const std::vector<SendRow> rows = {
        {"BitBtn2 link check", &TForm1::BitBtn2, &TForm1::BitBtn2Click, &TForm1::Edit1,
         &TForm1::Edit5, &TForm1::CheckBox3},
        {"BitBtn8 forward", &TForm1::BitBtn8, &TForm1::BitBtn8Click, &TForm1::Edit4, &TForm1::Edit9,
         &TForm1::CheckBox3},
        {"BitBtn7 backward", &TForm1::BitBtn7, &TForm1::BitBtn7Click, &TForm1::Edit3,
         &TForm1::Edit10, &TForm1::CheckBox3},
        {"BitBtn6 stop", &TForm1::BitBtn6, &TForm1::BitBtn6Click, &TForm1::Edit7, &TForm1::Edit20,
         &TForm1::CheckBox3},
        {"BitBtn5 set frequency", &TForm1::BitBtn5, &TForm1::BitBtn5Click, &TForm1::Edit17,
         &TForm1::Edit11, &TForm1::CheckBox3},
        {"BitBtn3 read frequency", &TForm1::BitBtn3, &TForm1::BitBtn3Click, &TForm1::Edit8, nullptr,
         &TForm1::CheckBox8},
        {"BitBtn4 read current", &TForm1::BitBtn4, &TForm1::BitBtn4Click, &TForm1::Edit18, nullptr,
         &TForm1::CheckBox9},
        {"BitBtn9 maximum current", &TForm1::BitBtn9, &TForm1::BitBtn9Click, &TForm1::Edit19,
         &TForm1::Edit22, &TForm1::CheckBox3},
        {"BitBtn10 alarm reset", &TForm1::BitBtn10, &TForm1::BitBtn10Click, &TForm1::Edit26,
         &TForm1::Edit27, &TForm1::CheckBox3},
    };
    return rows;
}

inline std::vector<QCheckBox*> cycleBoxes(TForm1& form) {
    std::vector<QCheckBox*> boxes;
    for (int row = 1; row <= kCommandRows; ++row)
        boxes.push_back(form.commandRow(row).cycle);
    return boxes;
}

// Every text a row exchange may write: the reply edits and the three read-outs.
inline QStringList rowOutputs(TForm1& form) {
    QStringList texts;
    for (int row = 1; row <= kCommandRows; ++row)
        texts << form.commandRow(row).reply->text();
    texts << form.Label18->text() << form.Label15->text() << form.Label23->text();
    return texts;
}
