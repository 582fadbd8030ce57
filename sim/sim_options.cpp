#include "sim_options.h"

#include <charconv>

namespace boardsim {

namespace {

bool parseMilliseconds(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= 0 && value <= 3'600'000;
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    SimOptions& o = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size()) {
                parsed.error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
            return true;
        };
        const auto noValue = [&]() -> bool {
            if (hasValue)
                parsed.error = name + " takes no value";
            return !hasValue;
        };

        if (name == "--link-dir") {
            if (!takeValue())
                return parsed;
            if (value.empty()) {
                parsed.error = "--link-dir needs a folder";
                return parsed;
            }
            o.linkDirectory = value;
        } else if (name == "--no-link") {
            if (!noValue())
                return parsed;
            o.announce = false;
        } else if (name == "--store") {
            if (!takeValue())
                return parsed;
            if (value.empty()) {
                parsed.error = "--store needs a file name";
                return parsed;
            }
            o.storePath = value;
        } else if (name == "--telemetry-ms") {
            if (!takeValue())
                return parsed;
            if (!parseMilliseconds(value, o.telemetryMs)) {
                parsed.error = "--telemetry-ms needs a whole number of milliseconds, 0 or more";
                return parsed;
            }
        } else if (name == "--version") {
            if (!takeValue())
                return parsed;
            o.version = value;
        } else if (name == "--address") {
            if (!takeValue())
                return parsed;
            // The configurator reads three characters; more would be left on the line for
            // whatever it reads next.
            if (value.empty() || value.size() > 3) {
                parsed.error = "--address needs one to three characters";
                return parsed;
            }
            o.address = value;
        } else if (name == "--no-pacing") {
            if (!noValue())
                return parsed;
            o.pacing = false;
        } else if (name == "--trace") {
            if (!takeValue())
                return parsed;
            if (value.empty()) {
                parsed.error = "--trace needs a file name";
                return parsed;
            }
            o.tracePath = value;
        } else if (name == "--verbose") {
            if (!noValue())
                return parsed;
            o.verbose = true;
        } else if (name == "--help" || name == "-h") {
            o.help = true;
        } else {
            parsed.error = "unknown option " + name;
            return parsed;
        }
    }
    return parsed;
}

std::string usageText(const std::string& program) {
    return "Usage: " + program +
           " [--link-dir DIR] [--no-link] [--store FILE] [--telemetry-ms N]\n"
           "       [--version TEXT] [--address TEXT] [--no-pacing] [--verbose] [--trace FILE]\n"
           "A simulated Vantrel board on a pseudo-terminal. Prints the terminal's path as the\n"
           "first line, announces it to the configurator's port list, and serves until\n"
           "SIGTERM or SIGINT. See sim/README.md.\n";
}

} // namespace boardsim
