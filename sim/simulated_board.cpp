#include "simulated_board.h"

#include "hex_digit.h"

#include "flash_reply.h"
#include "telemetry_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace boardsim {

namespace {

// A text that never finds its end is not a command; past this it is cut off and refused.
constexpr std::size_t kLongestText = 256;

int writeCommandNumber(char letter) {
    for (std::size_t at = 0; at < std::size(kWritePrefixes); ++at) {
        if (kWritePrefixes[at][1] == letter)
            return at == 9 ? 2 : int(at) + 1;
    }
    return 0;
}

// The first two bytes of a request of two letters or more.
bool startsRequest(char first, char second) {
    return (first == 'T' && (second == 'C' || second == 'S')) ||
           (first == 'R' && second >= '1' && second <= '9') ||
           (first == 'W' && writeCommandNumber(second) != 0);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The bytes of a command typed as "XX.XX.XX.|"; nothing when a group is not two hex digits.
std::vector<int> commandBytes(std::string_view text) {
    std::vector<int> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (hexDigitValue(text[i]) < 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && hexDigitValue(text[end]) >= 0)
            ++end;
        if (end - i != 2)
            return {};
        bytes.push_back(hexDigitValue(text[i]) * 16 + hexDigitValue(text[i + 1]));
        i = end;
    }
    return bytes;
}

// A Modbus "write register" (function 06) carries the set point in its last two bytes, in
// hundredths of a Hz.
std::optional<double> setPointOf(std::string_view setFrequencyCommand) {
    const std::vector<int> bytes = commandBytes(setFrequencyCommand);
    if (bytes.size() < 6 || bytes[1] != 0x06)
        return std::nullopt;
    return (bytes[4] * 256 + bytes[5]) * 0.01;
}

// The answer to "TS": the configurator cuts the reply code after "r:" (replyCode in
// src/console/command_rows.h) and reads at most 40 characters.
std::string replyCode(long code) {
    const auto value = unsigned(std::clamp(code, 0L, 65535L));
    char reply[24];
    std::snprintf(reply, sizeof reply, "TS>r: %02X %02X", value >> 8, value & 0xFF);
    return reply;
}

} // namespace

SimulatedBoard::SimulatedBoard(BoardSettings settings, StoredCommands commands, SimTime start)
    : m_settings(std::move(settings)), m_commands(std::move(commands)), m_drive(start),
      m_lastArrival(start) {}

void SimulatedBoard::connect(SimTime now) {
    m_connected = true;
    m_heardRequest = false;
    m_quietUntil = now;  // the pauses protected the reads of the program that has gone
    m_nextFrameAt = now; // a stream starts with the open
    m_input.clear();
    m_drive.advance(now);
}

void SimulatedBoard::disconnect() {
    m_connected = false;
    m_heardRequest = false;
    m_input.clear();
}

std::string SimulatedBoard::receive(std::string_view bytes, SimTime now) {
    m_workTime = milliseconds(0);
    if (!m_connected)
        connect(now);
    std::string replies;
    // Whatever waited from before a quiet gap is complete, whatever comes now.
    if (!m_input.empty() && now - m_lastArrival >= kQuietGap)
        replies += serveInput(now, true);
    m_input += bytes;
    m_lastArrival = now;
    replies += serveInput(now, false);
    return replies;
}

bool SimulatedBoard::telemetryRunning() const {
    if (!m_connected)
        return false;
    if (m_settings.telemetryMode == TelemetryMode::Stream)
        return true;
    return m_heardRequest && m_settings.telemetryPeriod.count() > 0;
}

std::string SimulatedBoard::poll(SimTime now, std::optional<SimTime> lineFree) {
    m_workTime = milliseconds(0);
    m_scheduledStart.reset();
    std::string out;
    if (!m_input.empty() && now - m_lastArrival >= kQuietGap)
        out += serveInput(now, true);
    m_drive.advance(now);
    if (!telemetryRunning() || !out.empty() || !lineFree)
        return out;
    const auto frame = [&] {
        ++m_framesSent;
        return m_framesSent % kStatusFrameEvery == 0
                   ? std::string(kStatusFrame)
                   : hFrame(m_drive.frequency(), m_drive.current());
    };
    if (m_settings.telemetryMode == TelemetryMode::Stream) {
        // A streaming board does not wait for its line to fall quiet, only for the
        // transmitter, and its frames keep their schedule: each starts at its moment, or
        // when the line has sent the one before, however late the board looks.
        const SimTime start = streamFrameStart(now, *lineFree);
        if (start > now)
            return out;
        m_scheduledStart = start;
        m_nextFrameAt = start + m_settings.telemetryPeriod;
        return frame();
    }
    if (m_input.empty() && now >= m_quietUntil && now >= m_nextFrameAt) {
        out += frame();
        m_nextFrameAt = now + m_settings.telemetryPeriod;
    }
    return out;
}

SimTime SimulatedBoard::streamFrameStart(SimTime now, SimTime lineFree) const {
    return std::max({m_nextFrameAt, lineFree, now - kStreamCatchUp});
}

std::optional<SimTime> SimulatedBoard::nextWakeup(std::optional<SimTime> lineFree) const {
    std::optional<SimTime> wakeup;
    if (!m_input.empty())
        wakeup = m_lastArrival + kQuietGap;
    // A frame due while the transmitter is busy waits for the line, which wakes the caller
    // itself; waking for the frame meanwhile would only spin.
    if (telemetryRunning() && lineFree) {
        const SimTime frame = m_settings.telemetryMode == TelemetryMode::Stream
                                  ? std::max(m_nextFrameAt, *lineFree)
                                  : std::max(m_quietUntil, m_nextFrameAt);
        wakeup = wakeup ? std::min(*wakeup, frame) : frame;
    }
    return wakeup;
}

// Cuts complete requests off the front of the input and answers them. quietGapOver says
// nothing more is coming for what waits: a lone prefix byte is dropped, and a text without
// its "|" ends there.
std::string SimulatedBoard::serveInput(SimTime now, bool quietGapOver) {
    std::string replies;
    while (!m_input.empty()) {
        const char first = m_input[0];
        if (first == '1' || first == 'A') {
            replies += answer(m_input.substr(0, 1), {}, now);
            m_input.erase(0, 1);
            continue;
        }
        if (first != 'T' && first != 'R' && first != 'W') {
            m_input.erase(0, 1); // not the start of any request
            continue;
        }
        if (m_input.size() < 2) {
            if (quietGapOver)
                m_input.clear();
            break;
        }
        const char second = m_input[1];
        if (!startsRequest(first, second)) {
            m_input.erase(0, 1);
            continue;
        }
        const bool withText = (first == 'T' && second == 'S') || first == 'W';
        if (!withText) {
            replies += answer(m_input.substr(0, 2), {}, now);
            m_input.erase(0, 2);
            continue;
        }

        // The text ends with its "|". An empty write has no "|" and nothing is read after
        // it, so the configurator's next request can follow right behind it: a request
        // prefix inside a text starts the next request. Command texts are hex digits, dots
        // and "|", so "R", "T" and "W" never belong to one ("A" and "1" could).
        std::size_t textEnd = std::string::npos; // one past the text
        bool undecided = false;
        for (std::size_t i = 2; i < m_input.size(); ++i) {
            const char c = m_input[i];
            if (c == '|') {
                textEnd = i + 1;
                break;
            }
            if (c != 'R' && c != 'T' && c != 'W')
                continue;
            if (i + 1 == m_input.size()) {
                undecided = !quietGapOver;
                break;
            }
            if (startsRequest(c, m_input[i + 1])) {
                textEnd = i;
                break;
            }
        }
        if (textEnd == std::string::npos) {
            if (undecided || (!quietGapOver && m_input.size() <= 2 + kLongestText))
                break; // the rest of the text is still on its way
            textEnd = m_input.size();
        }
        const std::string request = m_input.substr(0, textEnd);
        m_input.erase(0, textEnd);
        replies += answer(std::string_view(request).substr(0, 2),
                          std::string_view(request).substr(2, textEnd - 2), now);
    }
    return replies;
}

void SimulatedBoard::noteRequest(std::string_view prefix, std::string_view text, SimTime now) {
    m_heardRequest = true;
    // The link-check byte has no reply to protect: the configurator sends it on its tick,
    // between its telemetry reads.
    if (prefix == "TC")
        m_quietUntil = now + kTelemetryPauseAfterVersion;
    else if (prefix != "1")
        m_quietUntil = std::max(m_quietUntil, now + kTelemetryPauseAfterRequest);
    describe(prefix, text, {});
}

void SimulatedBoard::describe(std::string_view prefix, std::string_view text,
                              std::string_view note) const {
    if (!onRequest)
        return;
    std::string description(prefix);
    if (!text.empty() || prefix == "TS" || prefix[0] == 'W') {
        description += ' ';
        description += escapeText(text);
    }
    if (!note.empty()) {
        description += " (";
        description += note;
        description += ')';
    }
    onRequest(description);
}

std::string SimulatedBoard::answer(std::string_view prefix, std::string_view text, SimTime now) {
    // A write lost on the line never reaches the board: no answer, no pause, nothing stored.
    if (!m_writeDropped && !m_settings.dropWrite.empty() && prefix == m_settings.dropWrite) {
        m_writeDropped = true;
        describe(prefix, text, "lost on the line");
        return {};
    }
    noteRequest(prefix, text, now);
    switch (prefix[0]) {
    case '1':
        ++m_blinks; // the board flashes its LEDs; nothing goes back
        return {};
    case 'A':
        return m_settings.address;
    case 'R':
        return flashReply(prefix[1] - '0', m_commands[std::size_t(prefix[1] - '1')]);
    case 'W':
        m_workTime += m_settings.flashWriteTime;
        return writeReply(writeCommandNumber(prefix[1]), text);
    default:
        break;
    }
    // The configurator shows what stands before the "|" (versionText in
    // src/link/version_reply.h).
    if (prefix == "TC")
        return m_settings.firmware + "|";
    return testReply(text, now);
}

// A test request runs the command on the drive when it is one of the stored commands, and
// answers the drive's value for the two read commands, its status word for the others.
std::string SimulatedBoard::testReply(std::string_view commandText, SimTime now) {
    m_drive.advance(now);
    static constexpr int kSearchOrder[] = {6, 7, 2, 3, 4, 5, 9, 1, 8};
    int command = 0;
    for (const int k : kSearchOrder) {
        const std::string& stored = m_commands[std::size_t(k - 1)];
        if (!stored.empty() && equalsIgnoringCase(commandText, stored)) {
            command = k;
            break;
        }
    }
    switch (command) {
    case 6:
        return replyCode(std::lround(m_drive.frequency() * 100.0));
    case 7:
        return replyCode(std::lround(m_drive.current() * 1820.0));
    case 2:
        m_drive.run(DriveModel::Direction::Forward, now);
        break;
    case 3:
        m_drive.run(DriveModel::Direction::Backward, now);
        break;
    case 4:
        m_drive.stop(now);
        break;
    case 5:
        if (const auto setPoint = setPointOf(m_commands[4]))
            m_drive.setSetPoint(*setPoint, now);
        break;
    case 0:
        return replyCode(0); // not a command of this board: nothing reaches the drive
    default:
        break; // link check, maximum current, alarm reset: acknowledged with the status
    }
    return replyCode(m_drive.statusWord());
}

// The configurator reads no more characters after a write than the text had
// (writeStoredCommands in src/memory/memory_operations.h); a longer
// acknowledgement would wait on the line and be taken as the reply to the next request. So
// "OK" is cut to the text's length: "O" for a text of one character, nothing for an empty one.
std::string SimulatedBoard::writeReply(int commandNumber, std::string_view text) {
    const auto acknowledge = [&](std::string_view word) {
        return std::string(word.substr(0, text.size()));
    };
    if (text.size() > kMaxStoredTextLength)
        return acknowledge("ER");
    // Without the jumper the Flash ROM keeps its contents, but the board's firmware does not
    // notice and answers as if the write had gone through.
    if (m_settings.writeProtected)
        return acknowledge("OK");
    std::string& stored = m_commands[std::size_t(commandNumber - 1)];
    if (stored == text)
        return acknowledge("OK");
    const std::string previous = stored;
    stored = text;
    if (!m_settings.storePath.empty()) {
        const std::string error = saveStoreFile(m_settings.storePath, m_commands);
        if (!error.empty()) {
            // What is not in the store would be lost at the next start: refuse the write.
            stored = previous;
            if (onError)
                onError(error);
            return acknowledge("ER");
        }
    }
    return acknowledge("OK");
}

} // namespace boardsim
