#pragma once

#include "link/exchange_port.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The two small operations that show the board answers: its firmware version, and the
// link-check byte that makes it blink its LEDs.

// The version query reads up to this many characters, far more than any version text, so
// it waits its whole time-out (2570 ms) unless the board says when it has finished.
inline constexpr int kVersionReplyChars = 256;

struct VersionReply {
    QByteArray reply;               // everything the read returned, exactly
    std::optional<QString> version; // the text before the first "|", when there is one
};

// "TC", then a read of up to kVersionReplyChars characters.
VersionReply queryVersion(ExchangePort& port);

// The single byte "1". Nothing is read: what the board sends back is left to the idle drain.
void sendLinkCheck(ExchangePort& port);
