#pragma once

#include "drive_model.h"
#include "sim_time.h"
#include "store_file.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace boardsim {

// How the board sends its telemetry frames.
enum class TelemetryMode {
    // While nobody is asking: from the first request after the port opens, every period
    // while the line is quiet, keeping off it for a while after each request.
    WhileQuiet,
    // Without end, from the moment the port opens and whatever the configurator asks: a
    // board that floods its line. Replies go out between two frames.
    Stream,
};

struct BoardSettings {
    std::string firmware = "Vantrel SIM v1.0";
    std::string address = "003";
    TelemetryMode telemetryMode = TelemetryMode::WhileQuiet;
    // WhileQuiet: zero means no telemetry. Stream: zero means back to back, each frame as
    // soon as the line has sent the one before.
    milliseconds telemetryPeriod{200};
    std::string storePath; // empty: the commands live in memory only
    // The write-protect jumper is off: writes are acknowledged and nothing is stored.
    bool writeProtected = false;
    // The first write request with this prefix ("WC" .. "WW") is lost on the line: the
    // board never sees it, so it neither answers nor stores it. Empty: none is lost.
    std::string dropWrite;
    // The time a write into the Flash ROM takes before the board acknowledges it.
    milliseconds flashWriteTime{0};
};

// The ten write prefixes in the order the configurator sends them: stored commands 1 to 9,
// then "WW", which carries the forward command (2) once more.
inline constexpr std::string_view kWritePrefixes[] = {"WC", "WV", "WB", "WN", "WM",
                                                      "WF", "WG", "WH", "WJ", "WW"};

// The board's side of the serial line, without the line itself: it cuts the configurator's
// bytes into requests, answers them, runs the drive and sends telemetry while nobody is
// asking. The caller feeds it what arrived and sends what it returns, in order.
class SimulatedBoard {
public:
    // Requests that carry a text end at the text's "|"; a text without one ends where the
    // next request begins, or when the line has been quiet this long.
    static constexpr milliseconds kQuietGap{20};
    // Telemetry keeps off the line for a while after a request, so that its frames do not
    // run into the reply read that follows (at most 410 ms for 40 characters). After "TC",
    // which the configurator reads for up to 2.57 s, it keeps off longer.
    static constexpr milliseconds kTelemetryPauseAfterRequest{600};
    static constexpr milliseconds kTelemetryPauseAfterVersion{3000};
    // Every this many telemetry frames one is a status frame instead of an H frame.
    static constexpr int kStatusFrameEvery = 25;
    // A stream keeps its schedule however late the board looks, up to this far back: a board
    // stopped for longer (a suspended process) starts again from that point.
    static constexpr milliseconds kStreamCatchUp{1000};

    SimulatedBoard(BoardSettings settings, StoredCommands commands, SimTime start);

    // The configurator has opened its end of the line: telemetry waits for its first
    // request. disconnect drops a request cut short by the close.
    void connect(SimTime now);
    void disconnect();
    bool connected() const { return m_connected; }

    // Bytes from the configurator; returns the replies to every request they complete.
    std::string receive(std::string_view bytes, SimTime now);
    // Time has passed: returns replies to requests ended by the quiet gap, or a telemetry
    // frame when one is due. lineFree is the moment the transmitter fell idle, or nothing
    // while it still has something to send.
    std::string poll(SimTime now, std::optional<SimTime> lineFree);
    // Where on the line the frame of the last poll starts, when it is a frame of a stream:
    // the moment the stream's schedule gave it, which may have passed when the machine held
    // the board up (the line then sends it at once, and poll has the next one ready). Nothing
    // for what starts now.
    std::optional<SimTime> scheduledStart() const { return m_scheduledStart; }
    // The next moment poll has something to do, or nothing when only new bytes (or, for a
    // frame that waits for a busy line, the line itself) can wake the board.
    std::optional<SimTime> nextWakeup(std::optional<SimTime> lineFree) const;

    // The time the board worked on the requests of the last receive or poll before their
    // replies can start (its Flash writes), beyond its usual reaction time.
    milliseconds lastWorkTime() const { return m_workTime; }

    const StoredCommands& storedCommands() const { return m_commands; }
    const DriveModel& drive() const { return m_drive; }
    int blinkCount() const { return m_blinks; }

    // Called with a short description of each request (for --verbose).
    std::function<void(const std::string&)> onRequest;
    // Called when the store file cannot be written; the write is then refused.
    std::function<void(const std::string&)> onError;

private:
    std::string serveInput(SimTime now, bool quietGapOver);
    std::string answer(std::string_view prefix, std::string_view text, SimTime now);
    std::string testReply(std::string_view commandText, SimTime now);
    std::string writeReply(int commandNumber, std::string_view text);
    void noteRequest(std::string_view prefix, std::string_view text, SimTime now);
    void describe(std::string_view prefix, std::string_view text, std::string_view note) const;
    bool telemetryRunning() const;
    SimTime streamFrameStart(SimTime now, SimTime lineFree) const;

    BoardSettings m_settings;
    StoredCommands m_commands;
    DriveModel m_drive;
    std::string m_input;
    SimTime m_lastArrival{};
    bool m_connected = false;
    bool m_heardRequest = false;
    SimTime m_quietUntil{};
    SimTime m_nextFrameAt{};
    std::optional<SimTime> m_scheduledStart;
    int m_framesSent = 0;
    int m_blinks = 0;
    bool m_writeDropped = false;
    milliseconds m_workTime{0};
};

} // namespace boardsim
