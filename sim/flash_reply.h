#pragma once

#include <string>
#include <string_view>

namespace boardsim {

// The board keeps at most this many characters of a command text (the typed form of ten
// bytes, "XX." each, with the final "|", and one to spare). Longer writes are refused.
inline constexpr std::size_t kMaxStoredTextLength = 32;

// The configurator reads up to this many characters of the answer to "R1".."R9".
inline constexpr std::size_t kFlashReplyReadSize = 40;

// The answer to "Rk" for a stored command text, for the configurator's cut in
// storedCommandText() (src/memory/stored_commands.h). The configurator takes the text from
// two characters after the first ">", its length from the two hex digits one character
// after the first "7C" (3 x (L - 3) characters), and appends the terminator "|" itself. The
// board's own form, "Rk>  <text>7C <L>", only works for a text whose length is a multiple
// of three and that holds no "7C" of its own; any other text is sent as "7C <L>>  <text>",
// with the length field first and the text running to the end of the answer, so that the
// cut stops at the end of what was read. Both forms stay within the 40 characters that are
// read, for every text of up to kMaxStoredTextLength characters.
std::string flashReply(int commandNumber, std::string_view storedText);

// True when flashReply answers in the board's own form.
bool hasNaturalFlashForm(std::string_view storedText);

} // namespace boardsim
