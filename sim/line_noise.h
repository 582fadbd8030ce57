#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace boardsim {

// Noise on the line from the board to the PC: each character the board sends is corrupted
// with the probability rate, half of those by one bit flipped, the other half lost
// altogether (a start bit the PC's receiver never saw). The same seed and the same
// characters give the same corruption, so that a run can be repeated.
class LineNoise {
public:
    explicit LineNoise(double rate = 0.0, std::uint32_t seed = 0);

    // The character as it arrives at the far end of the line; nothing when it is lost.
    std::optional<char> pass(char character);
    // The characters as they arrive, one pass each.
    std::string apply(std::string_view characters);

private:
    double m_rate;
    std::mt19937 m_random;
};

} // namespace boardsim
