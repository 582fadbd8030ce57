#pragma once

// How the configurator reads the board's replies, written out here independently of both
// the configurator's code and the board's, so that the board is checked against the rules
// the configurator follows and not against its own idea of them.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace configurator {

// A cut by 1-based start and count: empty when the count is 0 or less or the start lies
// past the end; clipped at the end.
inline std::string cut(std::string_view text, long start, long count) {
    if (count <= 0 || start < 1 || start > long(text.size()))
        return {};
    return std::string(text.substr(std::size_t(start - 1), std::size_t(count)));
}

// 1-based position of the first occurrence, 0 when absent.
inline long position(std::string_view text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    return at == std::string_view::npos ? 0 : long(at) + 1;
}

// Leading white space, an optional sign, an optional "0x", then hex digits of either case
// up to the first other character; no digit gives 0.
inline long readHex(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    long value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return negative ? -value : value;
}

// The edit text the configurator makes of the answer to "Rk": it reads up to 40
// characters, takes the text from two characters after the first ">", 3 x (L - 3) of them,
// L being the two hex digits one character after the first "7C", and appends "|".
inline std::string editTextFromFlashReply(std::string_view reply) {
    const std::string_view read = reply.substr(0, 40);
    const long p = position(read, ">");
    const long q = position(read, "7C");
    const long length = readHex(cut(read, q + 3, 2));
    return cut(read, p + 3, 3 * (length - 3)) + "|";
}

// The reply code of a test reply: after the first "r:", one character skipped, two
// characters, one skipped, two more.
inline std::string replyCode(std::string_view reply) {
    const std::string_view read = reply.substr(0, 40);
    const long p = position(read, "r:");
    return cut(read, p + 3, 2) + cut(read, p + 6, 2);
}

// An H frame as the configurator decodes its four characters: every byte signed.
struct DecodedHFrame {
    int frequencyCode; // hundredths of a Hz
    int currentCode;   // thousandths of an A
};
inline DecodedHFrame decodeHFrame(std::string_view frame) {
    const auto c = [&](std::size_t i) -> int {
        return i <= frame.size() ? int(static_cast<signed char>(frame[i - 1])) : 0;
    };
    // The integer division of the original cuts toward zero, as C++'s does.
    return {256 * c(2) + c(3), (256000 * c(4) + 1000 * c(5)) / 1719};
}

} // namespace configurator
