#pragma once

#include <QString>
#include <optional>

// The board answers "TC" with its firmware version followed by "|". The version is what
// stands before the first "|", cut short at a NUL; without a "|" there is no version. The
// simulated board answers in that form (SimulatedBoard::answer in sim/simulated_board.cpp).
std::optional<QString> versionText(const QString& reply);
