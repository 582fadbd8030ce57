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

// One send button: the row it sends, whose controls the window's table of rows gives.
struct SendRow {
    const char* name;
    Row::Id row;
    bool readOut;     // the read rows fill labels instead of their reply edit
    Row::Id cycleRow; // the row whose cycle box a closed port unticks

    QPushButton* button(const TForm1& form) const { return form.commandRow(row).send; }
    QLineEdit* command(const TForm1& form) const { return form.commandEdit(row); }
    QLineEdit* reply(const TForm1& form) const {
        return readOut ? nullptr : form.commandRow(row).reply;
    }
    QCheckBox* cycleBox(const TForm1& form) const { return form.commandRow(cycleRow).cycle; }
};

// The send buttons in the order of their rows: the rows that can cycle untick their own box,
// the rows of the test window the link-check row's.
inline const std::vector<SendRow>& sendRows() {
    static const std::vector<SendRow> rows = {
        {"BitBtn2 link check", Row::LinkCheck, false, Row::LinkCheck},
        {"BitBtn8 forward", Row::Forward, false, Row::LinkCheck},
        {"BitBtn7 backward", Row::Backward, false, Row::LinkCheck},
        {"BitBtn6 stop", Row::Stop, false, Row::LinkCheck},
        {"BitBtn5 set frequency", Row::SetFrequency, false, Row::LinkCheck},
        {"BitBtn3 read frequency", Row::ReadFrequency, true, Row::ReadFrequency},
        {"BitBtn4 read current", Row::ReadCurrent, true, Row::ReadCurrent},
        {"BitBtn9 maximum current", Row::MaxCurrent, false, Row::LinkCheck},
        {"BitBtn10 alarm reset", Row::AlarmReset, false, Row::LinkCheck},
    };
    return rows;
}

inline const SendRow& sendRow(Row::Id row) {
    return sendRows().at(std::size_t(row - 1));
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
