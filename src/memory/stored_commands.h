#pragma once

#include "link/reply_form.h"

#include <QByteArray>
#include <QString>

#include <array>

// The board keeps one command for each of the nine command rows in its Flash ROM and numbers
// them like the rows on the window, top to bottom: 1 link check, 2 forward, 3 backward,
// 4 stop, 5 set frequency, 6 read frequency, 7 read current, 8 maximum current of the
// converter, 9 alarm reset. Rows here use that numbering; cfg.ini swaps 5 and 6 in its keys,
// which is no concern of the board's.

// Stored command k is asked for with the two bytes "R" and the digit k; its reply fits in
// 40 characters.
struct StoredCommandRead {
    char request[3];
    int row;
};
inline constexpr std::array<StoredCommandRead, 9> kStoredCommandReads{{
    {"R1", 1},
    {"R2", 2},
    {"R3", 3},
    {"R4", 4},
    {"R5", 5},
    {"R6", 6},
    {"R7", 7},
    {"R8", 8},
    {"R9", 9},
}};
inline constexpr int kStoredCommandReplyChars = 40;

// Writing the configuration: each prefix carries the text of one row's edit. A tenth write,
// "WW", carries the forward command once more and always goes last; what the board does
// with it is the board's own affair.
struct ConfigurationWrite {
    char prefix[3];
    int row;
};
inline constexpr std::array<ConfigurationWrite, 10> kConfigurationWrites{{
    {"WC", 1},
    {"WV", 2},
    {"WB", 3},
    {"WN", 4},
    {"WM", 5},
    {"WF", 6},
    {"WG", 7},
    {"WH", 8},
    {"WJ", 9},
    {"WW", 2},
}};

// The board's PROFIBUS DP station address: the one byte "A", answered with up to 3
// characters that are shown as they come (the simulated board's "003", BoardSettings in
// sim/simulated_board.h).
inline constexpr char kAddressRequest[] = "A";
inline constexpr int kAddressReplyChars = 3;

// The command text in the board's reply to "R1".."R9". The board shows the stored packet as
// typed hex bytes after ">" and two characters of its own; the packet's terminator byte 0x7C
// shows as "7C", and the two characters after the one that follows it hold, in hex, a length
// L for which the text is 3 x (L - 3) characters from the second character after ">". A
// missing marker counts as position 0, a length that is not hex reads as 0, and every cut is
// clipped at the end of the reply: whatever the board sent, the result is some part of it,
// possibly empty. The edit receives this text followed by "|", the typed form of the
// terminator. The simulated board builds its replies for this cut (sim/flash_reply.h); its
// tests check them against tests/sim/configurator_reading.h, which restates the cut apart
// from both programs.
QString storedCommandText(const QString& reply);

// The command as the row's edit shows it: the cut text of the reply and "|".
QString storedCommandEditText(const QByteArray& reply);

// The form that cut relies on, at the cut's own markers (the first ">", the first "7C"):
// after "7C" one character and the length L as two hex digits, L at least 3, and the text
// of 3 x (L - 3) characters from the second character after ">", in one of the two shapes:
//   - text first, "R1>  01.06.00.01.7C 07": the text ends where "7C" starts and the reply
//     ends with the length. Whole.
//   - length first, "7C 06>  01.33.0A": ">" follows the length and the reply ends with the
//     text. Whole with all 3 x (L - 3) characters; Open one or two characters short, since
//     the length counts whole "HH." bytes and the text need not end in ".".
// What stands before the first marker is not looked at, as the cut does not look at it.
ReplyForm storedCommandReplyForm(const QByteArray& reply);
