#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

// Fields by size, largest first, so that the struct has no padding.
struct SimOptions {
    double noiseRate = 0.0;
    std::string linkDirectory; // empty: the folder the configurator's settings dialog lists
    std::string linkPath;      // empty: no link of the caller's naming
    std::string storePath;     // empty: the commands live in memory only
    std::string firmware = "Vantrel SIM v1.0";
    std::string address = "003";
    std::string dropWrite;   // a write prefix, "WC" .. "WW"; empty: no write is lost
    std::string tracePath;   // empty: received bytes are not recorded
    std::string lineLogPath; // empty: line settings are not recorded
    int telemetryMs = 200;   // while quiet: 0 turns telemetry off; streaming: 0 is back to back
    int flashWriteMs = 0;
    int usbLatencyMs = 0; // 0: no adapter, every character reaches the PC as it comes
    int usbPacket = 62;
    std::optional<int> reactMs;        // none: the line's own (5 ms paced, nothing unpaced)
    std::optional<std::uint32_t> seed; // none: a seed of its own
    bool announce = true;
    bool stream = false;
    bool writeProtect = false;
    bool pacing = true;
    bool usbPacketGiven = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error; // empty when the command line was understood
};

// Options as "--name value" or "--name=value", as the option table in sim_options.cpp has
// them.
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// --help, made from the same table.
std::string usageText(const std::string& program);

} // namespace boardsim
