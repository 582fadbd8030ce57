#include "flash_reply.h"

namespace boardsim {

namespace {

// The stored text without the terminator, which the configurator puts back by itself.
std::string_view textBeforeTerminator(std::string_view storedText) {
    if (!storedText.empty() && storedText.back() == '|')
        storedText.remove_suffix(1);
    return storedText;
}

std::string lengthField(std::size_t textLength) {
    // L - 3 is the number of three-character groups "XX." of the text.
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t length = (textLength + 2) / 3 + 3;
    return {digits[(length >> 4) & 0x0F], digits[length & 0x0F]};
}

} // namespace

bool hasNaturalFlashForm(std::string_view storedText) {
    const std::string_view text = textBeforeTerminator(storedText);
    // "Rk>  " + text + "7C " + two digits must fit in one read.
    return text.size() % 3 == 0 && text.size() + 10 <= kFlashReplyReadSize &&
           text.find("7C") == std::string_view::npos;
}

std::string flashReply(int commandNumber, std::string_view storedText) {
    const std::string_view text = textBeforeTerminator(storedText);
    std::string reply;
    if (hasNaturalFlashForm(storedText)) {
        reply += 'R';
        reply += char('0' + commandNumber);
        reply += ">  ";
        reply += text;
        reply += "7C ";
        reply += lengthField(text.size());
    } else {
        reply += "7C ";
        reply += lengthField(text.size());
        reply += ">  ";
        reply += text;
    }
    return reply;
}

} // namespace boardsim
