/*
 * Passes characters through seeded random damage, one at a time. Each draw advances the shared
 * generator, so the corruption depends on the seed and on the order of the calls to pass.
 */
#include "line_noise.h"

namespace boardsim {

LineNoise::LineNoise(double rate, std::uint32_t seed) : m_rate(rate), m_random(seed) {}

std::optional<char> LineNoise::pass(char character) {
    if (m_rate <= 0.0 || !std::bernoulli_distribution(m_rate)(m_random))
        return character;
    // 0 to 7: that bit flipped; 8 to 15: the character lost.
    const int damage = std::uniform_int_distribution<int>(0, 15)(m_random);
    if (damage >= 8)
        return std::nullopt;
    // Damage 0 turns 'A' (0x41) into '@' (0x40).
    return char(static_cast<unsigned char>(character) ^ (1U << unsigned(damage)));
}

std::string LineNoise::apply(std::string_view characters) {
    std::string arrived;
    arrived.reserve(characters.size());
    for (const char c : characters) {
        if (const std::optional<char> passed = pass(c))
            arrived += *passed;
    }
    return arrived;
}

} // namespace boardsim
