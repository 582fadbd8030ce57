#pragma once

#include "console/command_rows.h"
#include "link/exchange_port.h"
#include "memory/stored_commands.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

// The board's Flash ROM and its PROFIBUS DP address, as operations on the port. Each step is
// a write and a read; the caller may show a step's result before the next one starts.

struct StoredCommandReply {
    int row = 0;      // 1 to 9, board order
    QByteArray reply; // everything the read returned, exactly
    QString text;     // the command as the row's edit shows it (storedCommandEditText)
};

// "R1" to "R9" in turn, each followed by a read of up to 40 characters. onEach runs after
// every step; an error of the port ends the operation there, after the steps before it.
std::array<StoredCommandReply, kCommandRows>
readStoredCommands(ExchangePort& port,
                   const std::function<void(const StoredCommandReply&)>& onEach = {});

// Whether the board sent not a single character to any of the reads: a wrong port, an
// unpowered board or a broken cable rather than nine empty commands.
bool noReplyAtAll(const std::array<StoredCommandReply, kCommandRows>& replies);

struct ConfigurationWriteReply {
    const ConfigurationWrite* step = nullptr;
    QByteArray request; // the prefix and the text's bytes, as sent
    QByteArray reply;   // the board's answer, read up to the length of the text
};

// The ten writes "WC" .. "WJ", "WW" carrying the rows' texts as given, in that order. The
// board's answer to each is read up to the length of its text, so an empty text is sent as
// the bare prefix and nothing is read; the simulated board cuts its "OK" to that length
// (SimulatedBoard::writeReply in sim/simulated_board.cpp). onEach runs after every step.
std::array<ConfigurationWriteReply, kConfigurationWrites.size()>
writeStoredCommands(ExchangePort& port, const RowTexts& texts,
                    const std::function<void(const ConfigurationWriteReply&)>& onEach = {});

// The simulated board acknowledges a write with "OK", or "ER" when it refuses it
// (SimulatedBoard::writeReply in sim/simulated_board.cpp); whole at those two letters. The
// board's own acknowledgement has no documented form, so it only tells when a read may end:
// nothing is judged by it, and only reading the commands back shows what the board keeps.
ReplyForm acknowledgementForm(const QByteArray& reply);

// "A", then a read of up to 3 characters: the station address as the board sends it.
QByteArray readAddress(ExchangePort& port);
