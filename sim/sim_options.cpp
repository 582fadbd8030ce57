/*
 * Turns the words of a command line into a SimOptions record, or into one error text. A single
 * table ties each option's spelling and help line to a small function that checks the value and
 * stores it. The parser builds the getopt_long tables from it, looks up each word and calls that
 * function, and the usage text walks the same table, so an option added there is parsed and
 * documented at once. Rules between options come last: groups are checked as words arrive, the
 * other pairs after the last word. getopt_long keeps its position in globals, so two parses must
 * not run at the same time.
 */
#include "sim_options.h"

#include "simulated_board.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <getopt.h>
#include <iterator>
#include <map>

namespace boardsim {

namespace {

// Reads a decimal whole number that must fill the text: from_chars skips no blanks and takes no
// plus sign, so " 5", "+5" and "5 " all fail.
bool parseWhole(const std::string& text, int lowest, int highest, int& value) {
    const char* end = text.data() + text.size();
    int parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // Empty text and overflow come back in error, while "12x" parses as 12 but stops at the x.
    // value is written only after all the checks, so a refused text leaves the caller's field as
    // it was.
    if (error != std::errc() || stop != end || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}

// The upper limit is one hour, 3,600,000 ms.
bool parseMilliseconds(const std::string& text, int& value) {
    return parseWhole(text, 0, 3'600'000, value);
}

// A write named by its prefix ("WF") or by the stored command it writes ("6").
bool parseWrite(const std::string& text, std::string& prefix) {
    // The digit is the index plus one, so "6" takes entry 5. Only the first nine prefixes can be
    // reached this way; the tenth, a second prefix for stored command 2, has to be given by its
    // letters.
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

// What an option does with its value (empty for an option without one): an error text,
// empty when the value was understood.
using Apply = std::function<std::string(SimOptions& o, const std::string& value)>;

// The returned function holds a pointer to a member, not to an object, so the one table entry
// works on whichever SimOptions it is handed.
Apply setFlag(bool SimOptions::*field, bool value) {
    return [=](SimOptions& o, const std::string&) {
        o.*field = value;
        return std::string();
    };
}

// Without errorWhenEmpty an empty value is stored like any other. The message is kept as a bare
// pointer, so it has to outlive the table, as a string literal does.
Apply setText(std::string SimOptions::*field, const char* errorWhenEmpty = nullptr) {
    return [=](SimOptions& o, const std::string& v) {
        if (errorWhenEmpty && v.empty())
            return std::string(errorWhenEmpty);
        o.*field = v;
        return std::string();
    };
}

// option is the name with its dashes, used only to begin the error text.
Apply setMilliseconds(int SimOptions::*field, const char* option) {
    return [=](SimOptions& o, const std::string& v) {
        if (!parseMilliseconds(v, o.*field))
            return std::string(option) + " needs a whole number of milliseconds, 0 or more";
        return std::string();
    };
}

// Each option once: its name, the name of its value (none for an option without one), its
// line in --help, and what it sets. Options of one group other than 0 exclude each other.
struct BoardOption {
    const char* name;
    // Null or not also decides how the option is parsed: with a name here getopt_long demands a
    // value, without one it refuses "--name=value".
    const char* value;
    const char* help;
    Apply apply;
    int group = 0;
    // Zero means there is no one-letter form. It comes after group, so an entry that sets it has
    // to write out the group as well.
    char shortName = 0;
};

constexpr int kTelemetryGroup = 1;

// The order here is the order of --help. The entries hold std::function objects built at program
// start, so parseOptions and usageText must not be called from the initializer of a static object
// elsewhere, which may run before the table is filled.
const BoardOption kOptions[] = {
    {"link-dir", "DIR", "announce in DIR, not in the usual folder (below)",
     setText(&SimOptions::linkDirectory, "--link-dir needs a folder")},
    {"no-link", nullptr, "do not announce the terminal", setFlag(&SimOptions::announce, false)},
    {"link", "PATH", "make PATH a link to the terminal while it serves",
     setText(&SimOptions::linkPath, "--link needs a path")},
    {"store", "FILE", "keep the nine stored commands in FILE across runs",
     setText(&SimOptions::storePath, "--store needs a file name")},
    {"telemetry-ms", "N", "a frame every N ms while the line is quiet (200; 0: none)",
     [](SimOptions& o, const std::string& v) -> std::string {
         if (!parseMilliseconds(v, o.telemetryMs))
             return "--telemetry-ms needs a whole number of milliseconds, 0 or more";
         o.stream = false;
         return {};
     },
     kTelemetryGroup},
    {"stream", nullptr, "frames back to back, not pausing for requests",
     [](SimOptions& o, const std::string&) -> std::string {
         o.stream = true;
         // While streaming, a period of 0 means back to back, not off as it does for
         // --telemetry-ms.
         o.telemetryMs = 0;
         return {};
     },
     kTelemetryGroup},
    {"stream-ms", "N", "a frame every N ms (1 or more), not pausing for requests",
     [](SimOptions& o, const std::string& v) -> std::string {
         // Starts at 1 because 0 in this field would select the back-to-back frames of --stream.
         if (!parseWhole(v, 1, 3'600'000, o.telemetryMs))
             return "--stream-ms needs a whole number of milliseconds, 1 or more";
         o.stream = true;
         return {};
     },
     kTelemetryGroup},
    {"firmware", "TEXT", "firmware version answered to TC (Vantrel SIM v1.0)",
     setText(&SimOptions::firmware)},
    {"address", "TEXT", "PROFIBUS DP address answered to A, 1 to 3 characters (003)",
     [](SimOptions& o, const std::string& v) -> std::string {
         // The configurator reads three characters; more would be left on the line for
         // whatever it reads next.
         if (v.empty() || v.size() > 3)
             return "--address needs one to three characters";
         o.address = v;
         return {};
     }},
    {"write-protect", nullptr, "acknowledge writes but store nothing (jumper off)",
     setFlag(&SimOptions::writeProtect, true)},
    {"drop-write", "W", "lose the first write W (WC .. WW, or 1 .. 9) on the line",
     [](SimOptions& o, const std::string& v) -> std::string {
         if (!parseWrite(v, o.dropWrite))
             return "--drop-write needs a write prefix (WC WV WB WN WM WF WG WH WJ WW)"
                    " or a stored command number 1 to 9";
         return {};
     }},
    {"no-pacing", nullptr, "send at once instead of at the pace of 9600 baud",
     setFlag(&SimOptions::pacing, false)},
    {"react-ms", "N", "start a reply N ms after its request (5; 0 unpaced)",
     [](SimOptions& o, const std::string& v) -> std::string {
         // Goes through a local because reactMs is an optional, which parseMilliseconds cannot
         // write into. The field stays empty unless the option is given, so an explicit 0 differs
         // from the line's own default.
         int ms = 0;
         if (!parseMilliseconds(v, ms))
             return "--react-ms needs a whole number of milliseconds, 0 or more";
         o.reactMs = ms;
         return {};
     }},
    {"flash-write-ms", "N", "take N ms more before each write acknowledgement (0)",
     setMilliseconds(&SimOptions::flashWriteMs, "--flash-write-ms")},
    {"usb-latency-ms", "N", "deliver in bursts as a USB adapter, N ms apart (0: off)",
     setMilliseconds(&SimOptions::usbLatencyMs, "--usb-latency-ms")},
    {"usb-packet", "N", "or as soon as N characters have gathered (62)",
     [](SimOptions& o, const std::string& v) -> std::string {
         if (!parseWhole(v, 1, 4096, o.usbPacket))
             return "--usb-packet needs a whole number of characters, 1 to 4096";
         // Records that the option was typed at all: a given 62 equals the default, so
         // checkCombinations could not tell from usbPacket alone.
         o.usbPacketGiven = true;
         return {};
     }},
    {"noise", "RATE", "corrupt this share of the characters sent, 0 to 1 (0)",
     [](SimOptions& o, const std::string& v) -> std::string {
         const char* end = v.data() + v.size();
         double rate = 0.0;
         const auto [stop, error] = std::from_chars(v.data(), end, rate);
         // Written "not within" so that NaN is refused as well.
         if (error != std::errc() || stop != end || !(rate >= 0.0 && rate <= 1.0))
             return "--noise needs a share from 0 to 1, such as 0.01";
         o.noiseRate = rate;
         return {};
     }},
    {"seed", "N", "seed of the noise, to repeat a run (a new one each start)",
     [](SimOptions& o, const std::string& v) -> std::string {
         const char* end = v.data() + v.size();
         // Being unsigned, it makes from_chars refuse a minus sign, and 4294967296 fails as out of
         // range instead of wrapping to 0.
         std::uint32_t seed = 0;
         const auto [stop, error] = std::from_chars(v.data(), end, seed);
         if (error != std::errc() || stop != end)
             return "--seed needs a whole number from 0 to 4294967295";
         o.seed = seed;
         return {};
     }},
    {"verbose", nullptr, "describe each request, open, close and line change",
     setFlag(&SimOptions::verbose, true)},
    {"trace", "FILE", "append every byte received to FILE",
     setText(&SimOptions::tracePath, "--trace needs a file name")},
    {"line-log", "FILE", "append the terminal's line settings to FILE on each change",
     setText(&SimOptions::lineLogPath, "--line-log needs a file name")},
    {"help", nullptr, "print this help and exit", setFlag(&SimOptions::help, true), 0, 'h'},
    {"version", nullptr, "print the program's version and exit",
     setFlag(&SimOptions::version, true)},
};

// getopt_long's number for the option at index at of kOptions: above every character.
constexpr int kFirstOptionCode = 256;

// The option as typed: "--name" of "--name=value".
std::string typedName(const std::string& argument) {
    // Cuts at the first "=", so "--link=a=b" gives "--link". Without a "=" find returns npos and
    // the whole word is kept.
    return argument.substr(0, argument.find('='));
}

// The option of kOptions typed exactly so; getopt_long also takes unique abbreviations,
// which this board never did.
const BoardOption* optionTyped(const std::string& typed) {
    for (const BoardOption& option : kOptions) {
        if (typed == std::string("--") + option.name ||
            (option.shortName != 0 && typed == std::string{'-', option.shortName}))
            return &option;
    }
    return nullptr;
}

// What the options say together, once each has been read.
std::string checkCombinations(const SimOptions& o) {
    // Runs after all words are read, so the two options may come in either order. An explicit
    // --usb-latency-ms 0 counts as no latency and is refused here too.
    if (o.usbPacketGiven && o.usbLatencyMs == 0)
        return "--usb-packet goes with --usb-latency-ms";
    // Tests whether a seed is present, not its value, so --seed 0 without noise is refused as
    // well.
    if (o.seed && o.noiseRate == 0.0)
        return "--seed goes with --noise";
    return {};
}

} // namespace

// Stops at the first error. The options read before it stay set in the result, so a caller has to
// look at error before using them. --help and --version only set flags: the words after them are
// still checked.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    // getopt_long starts at index 1, so a program name has to fill index 0.
    std::vector<std::string> words{"vantrel-board-sim"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv points into the strings of words, so words must not grow or change from here on.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    std::vector<option> longOptions;
    std::string shortOptions = "+:"; // stop at the first non-option; report a missing value
    for (std::size_t at = 0; at < std::size(kOptions); ++at) {
        const BoardOption& option = kOptions[at];
        longOptions.push_back({option.name, option.value ? required_argument : no_argument, nullptr,
                               kFirstOptionCode + int(at)});
        if (option.shortName != 0)
            shortOptions += option.shortName;
    }
    // getopt_long finds the end of the list by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // Of each group, the option given first, as typed.
    std::map<int, std::string> chosenInGroup;
    optind = 0; // starts getopt_long afresh, for a second command line in one process
    // Keeps getopt_long from printing messages of its own; errors leave only through parsed.error.
    opterr = 0;
    for (;;) {
        // The index of the word about to be read, taken before the call because optind then moves
        // past the option and its value: for "--seed 5" at the start, at is 1 and optind becomes
        // 3. An optind of 0 stands for the first word, index 1.
        const int at = optind == 0 ? 1 : optind;
        const int code =
            ::getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            // getopt_long stops at the first word that is no option, and takes "--" as the
            // end of the options; this board has no words after its options.
            if (optind == at + 1 && words[std::size_t(at)] == "--")
                parsed.error = "unknown option --";
            else if (optind < argc)
                parsed.error = "unknown option " + words[std::size_t(optind)];
            if (!parsed.error.empty())
                return parsed;
            break;
        }
        const std::string typed = typedName(words[std::size_t(at)]);
        const BoardOption* option = optionTyped(typed);
        // Has to come before the tests of code: getopt_long answers "?" for an unknown or
        // ambiguous name too, which would otherwise be reported as an option that takes no value.
        if (!option) {
            parsed.error = "unknown option " + typed;
            return parsed;
        }
        if (code == ':') {
            parsed.error = typed + " needs a value";
            return parsed;
        }
        if (code == '?') { // a value given to an option that takes none
            parsed.error = typed + " takes no value";
            return parsed;
        }
        if (option->group != 0) {
            std::string& chosen = chosenInGroup[option->group];
            // Repeating the same option is allowed and the later value wins, but --stream followed
            // by --stream-ms 5 gives "--stream and --stream-ms exclude each other".
            if (!chosen.empty() && chosen != typed) {
                parsed.error = chosen;
                parsed.error += " and " + typed + " exclude each other";
                return parsed;
            }
            chosen = typed;
        }
        // optarg is null for an option without a value, and a std::string must not be built from
        // null, hence the empty text.
        parsed.error = option->apply(parsed.options, option->value ? optarg : "");
        if (!parsed.error.empty())
            return parsed;
    }
    parsed.error = checkCombinations(parsed.options);
    return parsed;
}

std::string usageText(const std::string& program) {
    std::string text = "Usage: " + program + " [OPTION]..." + R"(

A simulated Vantrel board on a pseudo-terminal. Prints the terminal's path as the first
line, announces it to the configurator's port list, and serves until SIGTERM,
SIGINT or SIGHUP.

)";
    constexpr std::size_t kHelpColumn = 20; // after the two blanks of the indent
    for (const BoardOption& option : kOptions) {
        std::string usage = std::string("--") + option.name;
        if (option.value)
            usage += std::string(" ") + option.value;
        // Pads to 20 characters, or to two blanks past a longer usage. "--seed N" has 8 characters
        // and gets 12 blanks, "--usb-latency-ms N" has 18 and gets the minimum of 2.
        usage.resize(std::max(kHelpColumn, usage.size() + 2), ' ');
        text += "  " + usage + option.help + "\n";
    }
    text += R"(
Options also take the form --name=value. The board announces itself in $VANTREL_BOARD_DIR,
or in /tmp/vantrel-board-sim-<uid> when that is not set. See vantrel-board-sim(1).
)";
    return text;
}

} // namespace boardsim
