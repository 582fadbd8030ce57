#pragma once

#include <string>
#include <vector>

namespace boardsim {

struct SimOptions {
    std::string linkDirectory; // empty: the folder the configurator's settings dialog lists
    bool announce = true;
    std::string storePath; // empty: the commands live in memory only
    int telemetryMs = 200; // while quiet: 0 turns telemetry off; streaming: 0 is back to back
    bool stream = false;
    std::string firmware = "Vantrel SIM v1.0";
    std::string address = "003";
    bool writeProtect = false;
    std::string dropWrite; // a write prefix, "WC" .. "WW"; empty: no write is lost
    bool pacing = true;
    bool verbose = false;
    std::string tracePath; // empty: received bytes are not recorded
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error; // empty when the command line was understood
};

// Options as "--name value" or "--name=value".
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

std::string usageText(const std::string& program);

} // namespace boardsim
