#include "sim_options.h"

#include "simulated_board.h"

#include <charconv>
#include <iterator>

namespace boardsim {

namespace {

bool parseMilliseconds(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= 0 && value <= 3'600'000;
}

// A write named by its prefix ("WF") or by the stored command it writes ("6").
bool parseWrite(const std::string& text, std::string& prefix) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') {
        prefix = std::string(kWritePrefixes[text[0] - '1']);
        return true;
    }
    for (const std::string_view known : kWritePrefixes) {
        if (text == known) {
            prefix = text;
            return true;
        }
    }
    return false;
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    SimOptions& o = parsed.options;
    // Of --telemetry-ms, --stream and --stream-ms, the one given; they exclude each other.
    std::string telemetryOption;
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
        const auto chooseTelemetry = [&]() -> bool {
            if (!telemetryOption.empty() && telemetryOption != name) {
                parsed.error = telemetryOption;
                parsed.error += " and " + name + " exclude each other";
                return false;
            }
            telemetryOption = name;
            return true;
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
            if (!takeValue() || !chooseTelemetry())
                return parsed;
            if (!parseMilliseconds(value, o.telemetryMs)) {
                parsed.error = "--telemetry-ms needs a whole number of milliseconds, 0 or more";
                return parsed;
            }
            o.stream = false;
        } else if (name == "--stream") {
            if (!noValue() || !chooseTelemetry())
                return parsed;
            o.stream = true;
            o.telemetryMs = 0;
        } else if (name == "--stream-ms") {
            if (!takeValue() || !chooseTelemetry())
                return parsed;
            if (!parseMilliseconds(value, o.telemetryMs) || o.telemetryMs == 0) {
                parsed.error = "--stream-ms needs a whole number of milliseconds, 1 or more";
                return parsed;
            }
            o.stream = true;
        } else if (name == "--firmware") {
            if (!takeValue())
                return parsed;
            o.firmware = value;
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
        } else if (name == "--write-protect") {
            if (!noValue())
                return parsed;
            o.writeProtect = true;
        } else if (name == "--drop-write") {
            if (!takeValue())
                return parsed;
            if (!parseWrite(value, o.dropWrite)) {
                parsed.error = "--drop-write needs a write prefix (WC WV WB WN WM WF WG WH WJ WW)"
                               " or a stored command number 1 to 9";
                return parsed;
            }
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
        } else if (name == "--version") {
            if (!noValue())
                return parsed;
            o.version = true;
        } else {
            parsed.error = "unknown option " + name;
            return parsed;
        }
    }
    return parsed;
}

std::string usageText(const std::string& program) {
    static constexpr char kDescription[] = R"(
A simulated Vantrel board on a pseudo-terminal. Prints the terminal's path as the first
line, announces it to the configurator's port list, and serves until SIGTERM,
SIGINT or SIGHUP.

  --link-dir DIR      announce in DIR instead of /tmp/vantrel-board-sim-<uid>
  --no-link           do not announce the terminal
  --store FILE        keep the nine stored commands in FILE across runs
  --telemetry-ms N    a frame every N ms while the line is quiet (200; 0: none)
  --stream            frames back to back, not pausing for requests
  --stream-ms N       a frame every N ms (1 or more), not pausing for requests
  --firmware TEXT     firmware version answered to TC (Vantrel SIM v1.0)
  --address TEXT      PROFIBUS DP address answered to A, 1 to 3 characters (003)
  --write-protect     acknowledge writes but store nothing (jumper off)
  --drop-write W      lose the first write W (WC .. WW, or 1 .. 9) on the line
  --no-pacing         send at once instead of at the pace of 9600 baud
  --verbose           describe each request, open and close on standard error
  --trace FILE        append every byte received to FILE
  --help              print this help and exit
  --version           print the program's version and exit

Options also take the form --name=value. See vantrel-board-sim(1).
)";
    return "Usage: " + program + " [OPTION]..." + kDescription;
}

} // namespace boardsim
