#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace boardsim {

// The nine commands the board keeps in its Flash ROM, in the board's order: link check,
// forward, backward, stop, set frequency, read frequency, read current, maximum current of
// the converter, alarm reset. Index 0 holds stored command 1.
using StoredCommands = std::array<std::string, 9>;

// A set for a VESPER-style converter on Modbus RTU (station 1; function 03 reads, 06 writes
// a register), typed as hex bytes "XX." with the terminator "|". The maximum-current command
// is in the configurator's own template form, the current (10 A) in its third byte.
StoredCommands defaultStoredCommands();

// The store file keeps the commands between runs, one line "k=text" per command (k = 1..9).
// A text is written as it is, except for "\" (written "\\") and the bytes below 0x20, 0x7F
// and above (written "\xHH"), so the file stays plain ASCII whatever code page the texts
// use. Empty lines and lines starting with "#" are skipped; a command without a line keeps
// its default.
struct StoreLoadResult {
    StoredCommands commands;
    std::string error; // empty when the file was read
};
StoreLoadResult parseStoreFile(std::string_view content,
                               const StoredCommands& defaults = defaultStoredCommands());
std::string formatStoreFile(const StoredCommands& commands);
// A text as the store file writes it.
std::string escapeText(std::string_view text);

// Reads the file if it exists. A file that exists but cannot be read, or holds a line that
// is not "k=text", gives an error: the board then does not start, rather than overwrite the
// user's file with defaults at the next write.
StoreLoadResult loadStoreFile(const std::string& path);

// Replaces the file atomically (a temporary file beside it, then rename). Returns an error
// text, empty on success.
std::string saveStoreFile(const std::string& path, const StoredCommands& commands);

} // namespace boardsim
