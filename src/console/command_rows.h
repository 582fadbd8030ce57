#pragma once

#include "link/reply_form.h"

#include <QByteArray>
#include <QString>

#include <array>

// The nine command rows, numbered 1 to 9 from the top of the window; the board numbers its
// stored commands the same way.
inline constexpr int kCommandRows = 9;

// The nine rows by what they do, with their numbers: the window's rows from the top, the
// board's stored commands and cfg.ini's keys count them alike. A row's number is an int where
// a function takes one, so a loop over 1..kCommandRows meets the same rows.
namespace Row {
enum Id : int {
    LinkCheck = 1,
    Forward,
    Backward,
    Stop,
    SetFrequency,
    ReadFrequency,
    ReadCurrent,
    MaxCurrent,
    AlarmReset,
};
static_assert(AlarmReset == kCommandRows);
} // namespace Row

// The command texts of rows 1 to 9, in that order.
using RowTexts = std::array<QString, kCommandRows>;

// What the command rows make of the board's answer to a "TS" request. The board runs the
// command text on the frequency converter and answers with a line that carries the
// converter's two reply bytes as hex after "r:", e.g. "r: 01 F4". The simulated board
// answers "TS>r: HH LL" (replyCode in sim/simulated_board.cpp); its tests check the form
// against tests/sim/configurator_reading.h, which restates this cut apart from both programs.

// How many characters a row reads back after its request: the board's answer to "TS"
// fits in 40.
inline constexpr int kRowReplyChars = 40;

// The reply code: after the first "r:", skip one character, take two, skip one, take two
// ("r: 01 F4" gives "01F4"). Without "r:" the same positions are counted from the start of
// the reply (the 3rd, 4th, 6th and 7th characters). Cuts past the end are empty or clipped,
// so the code has 0 to 4 characters.
QString replyCode(const QString& reply);
// The form that cut relies on: the first "r:", one character, two hex digits, one
// character, two hex digits, and nothing more ("TS>r: 01 F4"). Whole at the last digit.
// What stands before "r:" is not looked at, as the cut does not look at it.
ReplyForm rowReplyForm(const QByteArray& reply);

// The read-frequency row's code is the converter's output frequency in hundredths of a
// hertz, high byte first.
double driveFrequencyHz(long long code);
// The motor speed shown beside it, rounded to 5 decimal places.
double driveSpeedRpm(double frequencyHz);
// The read-current row's code is the load current in steps of 1/1820 A.
double loadCurrentA(long long code);

// The shortest and longest period a row timer takes, in milliseconds.
inline constexpr int kMinCyclePeriodMs = 1;
inline constexpr int kMaxCyclePeriodMs = 2147483647;

// The period of a row's cycle from the text of its interval edit: the platform's integer
// conversion (decimal with leading blanks and a sign, or hex after "$" or "0x"). Raises
// "'<text>' is not a valid integer value" for a text that is no whole number, and "The
// interval '<text>' is out of range: 1 to 2147483647 ms" for a whole number outside
// kMinCyclePeriodMs..kMaxCyclePeriodMs.
int cyclePeriodMs(const QString& intervalText);
