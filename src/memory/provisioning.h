#pragma once

#include "console/command_rows.h"
#include "link/exchange_port.h"

#include <QList>
#include <QString>
#include <functional>

// One board of a provisioning run: the same configuration written into many boards, each
// read back and compared. The steps are the board operations of the window and vantrelctl
// (queryVersion, readAddress, writeStoredCommands, readStoredCommands); every reply is
// judged by its form, as vantrelctl judges it.
struct ProvisionOutcome {
    enum class Result {
        Verified,    // the board holds the nine commands written
        Differs,     // read back, some rows differ (a write-protected board, a lost write)
        NoAnswer,    // the board sent nothing to a request
        OtherAnswer, // a reply without its form
        PortFailed,  // the port could not be opened, or failed or vanished
        NotFinished, // stopped (Ctrl+C) before its end
    };
    Result result = Result::NotFinished;
    QString firmware;         // the version text, once known
    QString address;          // the PROFIBUS DP address as the board sent it, once known
    QList<int> differingRows; // board order, 1 to 9
    QString message;          // what went wrong, in English; empty when verified
};

// The words of a result in a report: "verified", "differs", "no answer", "other answer",
// "port failed", "not finished".
QString provisionResultText(ProvisionOutcome::Result result);

// Opens the port, asks the version and the address, writes the nine texts, reads them back
// and compares; the port is released at the end whatever happens. step() is told each
// step as it starts ("opening", "version", "address", "writing 1 of 10", ..., "reading back
// 9 of 9"), and
// known() each time the firmware or the address has become known. A port failure, a
// silent board and Ctrl+C (ExchangeInterrupted) end the board with their result; nothing
// is raised.
ProvisionOutcome provisionBoard(ExchangePort& port, const RowTexts& texts,
                                const std::function<void(const QString& step)>& step,
                                const std::function<void(const ProvisionOutcome&)>& known);
