#pragma once

#include "memory/provisioning.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QTextStream>
#include <vector>

// What vantrelctl provision shows and reports of its boards; the boards' work itself is
// provisionBoard (memory/provisioning.h).

inline constexpr int kMaxProvisionBoards = 64;
// How often the table on a terminal is drawn again.
inline constexpr int kProvisionRedrawMs = 100;

struct ProvisionedBoard {
    QString port;
    QString byId;    // the port's /dev/serial/by-id/ name, or empty
    QString step;    // the step it is at while it runs
    QDateTime start; // invalid until it starts
    QDateTime end;   // invalid until it ends
    bool ended = false;
    ProvisionOutcome outcome;
};

// The exit status of one board's result (ExitCode).
int provisionExitCode(ProvisionOutcome::Result result);

// A field of a CSV line, quoted when it holds a comma, a quote or a line break.
QString csvField(QString text);

// The report: a line for each board after a header, or a JSON array.
QString provisionCsv(const std::vector<ProvisionedBoard>& boards);
QJsonArray provisionJson(const std::vector<ProvisionedBoard>& boards);

// On a terminal, a table of every board, drawn again in place at each show(); otherwise one
// tab-separated line for each board as it ends. show() reads the boards: the caller holds
// whatever guards them.
class ProvisionView {
public:
    ProvisionView(QTextStream& out, const std::vector<ProvisionedBoard>& boards, bool live)
        : m_out(out), m_boards(boards), m_live(live), m_printed(boards.size(), false) {}
    void show();

private:
    void drawTable();

    QTextStream& m_out;
    const std::vector<ProvisionedBoard>& m_boards;
    bool m_live;
    int m_drawnLines = 0;
    std::vector<bool> m_printed;
};
