/*
 * Turns the nine stored commands into a line-based text file and back. Loading reads the whole
 * file into memory and hands it to the parser, which starts from the defaults and replaces one
 * entry per command line; saving formats the commands and swaps the result in through a temporary
 * file. The escaping and unescaping functions are a pair: what one writes, the other must read
 * back to the same bytes. Failures travel as texts, with an empty error meaning success.
 */
#include "store_file.h"

#include "hex_digit.h"

#include "flash_reply.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace boardsim {

StoredCommands defaultStoredCommands() {
    return {
        "01.03.00.00.00.01.|", // link check: read the converter's status register
        "01.06.00.01.00.01.|", // forward
        "01.06.00.01.00.02.|", // backward
        "01.06.00.01.00.00.|", // stop
        "01.06.00.02.13.88.|", // set frequency: 0x1388 = 50.00 Hz
        "01.03.00.24.00.01.|", // read frequency
        "01.03.00.27.00.01.|", // read current
        "01.33.0A|",           // maximum current of the converter: 10 A
        "01.06.00.01.00.08.|", // alarm reset
    };
}

namespace {

// Returns false at a backslash that starts neither "\\" nor "\x" with two hex digits. The text
// then holds just the part decoded so far, so a caller must not use it. An empty input gives an
// empty text and true.
bool unescape(std::string_view escaped, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            text += escaped[i];
            continue;
        }
        if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
            text += '\\';
            i += 1;
            continue;
        }
        if (i + 3 < escaped.size() && escaped[i + 1] == 'x' && hexDigitValue(escaped[i + 2]) >= 0 &&
            hexDigitValue(escaped[i + 3]) >= 0) {
            // For "\xC0" the digits give 12 * 16 + 0 = 192; the loop's own increment then steps
            // past the last digit.
            text += char(hexDigitValue(escaped[i + 2]) * 16 + hexDigitValue(escaped[i + 3]));
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

std::string escapeText(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        // A plain char may be signed, which would turn 0xC0 into -64; the range test and the shift
        // need 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            escaped += "\\x";
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

namespace {

// Reads errno, so it must run before another call, such as close or unlink, can change it.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A write may take fewer bytes than asked, so done advances by what was accepted until nothing is
// left; an interrupted call is repeated.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

StoreLoadResult parseStoreFile(std::string_view content, const StoredCommands& defaults) {
    StoreLoadResult result{defaults, {}};
    int lineNumber = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line may lack its newline: find then gives npos, substr takes the whole rest,
        // and this empties content, which ends the loop.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string text;
        if (line.size() < 2 || line[0] < '1' || line[0] > '9' || line[1] != '=' ||
            !unescape(line.substr(2), text)) {
            result.error = "line " + std::to_string(lineNumber) + ": expected k=text (k = 1..9)";
            return result;
        }
        // Measured after unescaping, so "\xC0" counts as one character, not four.
        if (text.size() > kMaxStoredTextLength) {
            result.error = "line " + std::to_string(lineNumber) + ": a command holds at most " +
                           std::to_string(kMaxStoredTextLength) + " characters";
            return result;
        }
        // '1' maps to index 0 and '9' to index 8. When a number appears twice the later line wins,
        // and "3=" stores an empty text in place of the default.
        result.commands[std::size_t(line[0] - '1')] = text;
    }
    return result;
}

std::string formatStoreFile(const StoredCommands& commands) {
    std::string content = "# Vantrel simulated board: stored commands 1..9 (see sim/README.md)\n";
    for (std::size_t k = 0; k < commands.size(); ++k) {
        content += char('1' + k);
        content += '=';
        content += escapeText(commands[k]);
        content += '\n';
    }
    return content;
}

StoreLoadResult loadStoreFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a normal first start: defaults and no error.
        if (errno == ENOENT)
            return {defaultStoredCommands(), {}};
        return {defaultStoredCommands(), systemError("cannot open", path)};
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const std::string error = systemError("cannot read", path);
            ::close(fd);
            return {defaultStoredCommands(), error};
        }
        if (n == 0)
            break;
        content.append(buffer, std::size_t(n));
        // Nine short lines: anything much larger is not a store file.
        if (content.size() > 65536) {
            ::close(fd);
            return {defaultStoredCommands(), path + ": too large for a store file"};
        }
    }
    ::close(fd);
    StoreLoadResult result = parseStoreFile(content);
    if (!result.error.empty())
        result.error = path + ": " + result.error;
    return result;
}

std::string saveStoreFile(const std::string& path, const StoredCommands& commands) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    // A temporary file left by an earlier run with the same process number goes first; the
    // new one is created afresh, never through a link someone else left there.
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return systemError("cannot create", temporary);
    // The data is flushed before the rename, so that a crash soon afterwards does not leave the
    // final name on a half-written file.
    const bool written = writeAll(fd, formatStoreFile(commands)) && ::fsync(fd) == 0;
    std::string error = written ? std::string() : systemError("cannot write", temporary);
    // close can report a write failure late, so its result counts too, but an error already held
    // is kept.
    if (::close(fd) != 0 && error.empty())
        error = systemError("cannot write", temporary);
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = systemError("cannot replace", path);
    if (!error.empty())
        ::unlink(temporary.c_str());
    return error;
}

} // namespace boardsim
