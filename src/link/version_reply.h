#pragma once

#include "link/reply_form.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The board answers "TC" with its firmware version followed by "|". The version is what
// stands before the first "|", cut short at a NUL; without a "|" there is no version. The
// simulated board answers in that form (SimulatedBoard::answer in sim/simulated_board.cpp).
std::optional<QString> versionText(const QString& reply);

// The form that cut relies on: a version text of at least one character that prints (no
// control byte, no 0x7F or 0x98), NUL characters after it if the board pads it, then "|" and
// nothing more. Whole at the "|".
ReplyForm versionReplyForm(const QByteArray& reply);
