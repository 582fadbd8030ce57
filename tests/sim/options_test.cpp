// The board's command line: every option, its value's limits, the messages of a command
// line it does not understand, and --help.

#include "sim_options.h"

#include <gtest/gtest.h>

using namespace boardsim;

// One long valid command line is checked field by field, then the defaults, then a table of faulty
// lines for which only a non-empty error is asked. The exact wording of the errors is left to
// SaysWhatIsWrong.
TEST(Options, CommandLine) {
    // The two spellings, "--name value" and "--name=value", are mixed on purpose. Some options
    // depend on each other: --usb-packet is accepted only beside a --usb-latency-ms above 0, and
    // --seed only beside --noise, so taking one of a pair out of this list turns the whole line
    // into an error.
    const ParsedOptions all = parseOptions({"--link-dir",
                                            "/tmp/x",
                                            "--store=/tmp/s",
                                            "--telemetry-ms",
                                            "0",
                                            "--firmware",
                                            "V 2|",
                                            "--address",
                                            "12",
                                            "--no-pacing",
                                            "--no-link",
                                            "--trace=/tmp/t",
                                            "--write-protect",
                                            "--drop-write",
                                            "WF",
                                            "--link",
                                            "/tmp/ttyBoard",
                                            "--react-ms",
                                            "20",
                                            "--flash-write-ms=40",
                                            "--usb-latency-ms",
                                            "16",
                                            "--usb-packet",
                                            "64",
                                            "--noise",
                                            "0.01",
                                            "--seed",
                                            "4294967295",
                                            "--line-log",
                                            "/tmp/l"});
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.options.linkDirectory, "/tmp/x");
    EXPECT_EQ(all.options.storePath, "/tmp/s");
    EXPECT_EQ(all.options.telemetryMs, 0);
    // --telemetry-ms 0 and --stream both leave a period of 0, so this flag is what tells them
    // apart.
    EXPECT_FALSE(all.options.stream);
    EXPECT_EQ(all.options.firmware, "V 2|");
    EXPECT_EQ(all.options.address, "12");
    EXPECT_FALSE(all.options.pacing);
    // --no-link clears this flag only; the path given with --link on the same command line is
    // still kept, as linkPath below shows.
    EXPECT_FALSE(all.options.announce);
    EXPECT_EQ(all.options.tracePath, "/tmp/t");
    EXPECT_TRUE(all.options.writeProtect);
    EXPECT_EQ(all.options.dropWrite, "WF");
    EXPECT_EQ(all.options.linkPath, "/tmp/ttyBoard");
    EXPECT_EQ(all.options.reactMs, 20);
    EXPECT_EQ(all.options.flashWriteMs, 40);
    EXPECT_EQ(all.options.usbLatencyMs, 16);
    EXPECT_EQ(all.options.usbPacket, 64);
    // An exact comparison of doubles: it holds as long as the parser rounds "0.01" to the same
    // double as the compiler does for the literal.
    EXPECT_EQ(all.options.noiseRate, 0.01);
    // The largest seed taken, 2^32 - 1; the table below refuses the next number, 4294967296.
    EXPECT_EQ(all.options.seed, 4294967295u);
    EXPECT_EQ(all.options.lineLogPath, "/tmp/l");
    EXPECT_FALSE(all.options.version);

    // Unless given: the board as it always was.
    const SimOptions none = parseOptions({}).options;
    // Unset is kept apart from 0, because 0 is itself a valid reaction time.
    EXPECT_EQ(none.reactMs, std::nullopt);
    EXPECT_EQ(none.flashWriteMs, 0);
    EXPECT_EQ(none.usbLatencyMs, 0);
    EXPECT_EQ(none.noiseRate, 0.0);
    // 0 is a valid seed, so it could not stand for "none given".
    EXPECT_EQ(none.seed, std::nullopt);

    // Several rows sit just past a limit: 4097 for a packet of at most 4096, 0 for a --stream-ms
    // of at least 1. Where an option needs a partner, a row can supply a valid one, as "--noise
    // 0.1" does before "--seed -1", so that the bad value is the only cause left. "nan" has its
    // own row because every ordered comparison with it is false: a check for "below 0 or above 1"
    // would let it through.
    const std::vector<std::vector<std::string>> wrong = {
        {"--telemetry-ms", "-1"},
        {"--telemetry-ms", "2x"},
        {"--telemetry-ms"},
        {"--address", "1234"},
        {"--address", ""},
        {"--no-pacing=1"},
        {"--port", "x"},
        {"/dev/pts/3"},
        {"--trace"},
        {"--stream-ms", "0"},
        {"--stream=1"},
        {"--stream", "--telemetry-ms", "100"},
        {"--telemetry-ms", "100", "--stream-ms", "5"},
        {"--drop-write", "WX"},
        {"--drop-write", "0"},
        {"--drop-write", "10"},
        {"--drop-write", "wf"},
        // The firmware text went to --firmware; --version now only prints the version.
        {"--version", "V 2|"},
        {"--version=V 2|"},
        {"--react-ms", "-5"},
        {"--flash-write-ms", "0.5"},
        {"--usb-latency-ms", "x"},
        {"--usb-packet", "0"},
        {"--usb-latency-ms", "16", "--usb-packet", "4097"},
        {"--noise", "-0.1"},
        {"--noise", "1.5"},
        {"--noise", "nan"},
        {"--noise", "1%"},
        {"--seed", "4294967296"},
        {"--noise", "0.1", "--seed", "-1"},
        {"--link", ""},
        {"--line-log="},
    };
    // Each row needs at least one argument, since the failure text reads the first and the last.
    for (const auto& arguments : wrong)
        EXPECT_NE(parseOptions(arguments).error, "") << arguments[0] << " " << arguments.back();
}

TEST(Options, TelemetryModes) {
    struct Case {
        std::vector<std::string> arguments;
        bool stream;
        int periodMs;
    };
    // The empty inner braces in the first row are an empty command line, which gives the default
    // period of 200 ms.
    const Case cases[] = {
        {{}, false, 200},
        {{"--telemetry-ms", "20"}, false, 20},
        {{"--stream"}, true, 0},
        {{"--stream-ms", "1"}, true, 1},
        {{"--stream-ms=50"}, true, 50},
        {{"--stream", "--stream"}, true, 0}, // the same option twice is no conflict
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parseOptions(c.arguments);
        // The first row has no argument to name, hence the test for empty before the index.
        SCOPED_TRACE(c.arguments.empty() ? "none" : c.arguments[0]);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.stream, c.stream);
        EXPECT_EQ(parsed.options.telemetryMs, c.periodMs);
    }
}

TEST(Options, WritesToDropByPrefixOrByStoredCommand) {
    // Number 2 gives "WV", although "WW" writes stored command 2 as well; "WW" is chosen by its
    // prefix.
    const std::pair<std::string, std::string> cases[] = {
        {"WC", "WC"}, {"WW", "WW"}, {"1", "WC"}, {"2", "WV"}, {"6", "WF"}, {"9", "WJ"},
    };
    for (const auto& [given, prefix] : cases)
        EXPECT_EQ(parseOptions({"--drop-write", given}).options.dropWrite, prefix) << given;
}

TEST(Options, HelpGivesEveryOptionItsOwnLine) {
    const std::string help = usageText("vantrel-board-sim");
    // The blank after "--stream " and "--link " keeps them from matching the lines of --stream-ms
    // and --link-dir. The list is written by hand, so a new option is checked only once it is
    // added here.
    for (const char* option :
         {"--link-dir",  "--no-link",  "--store",          "--telemetry-ms",   "--stream ",
          "--stream-ms", "--firmware", "--address",        "--write-protect",  "--drop-write",
          "--no-pacing", "--verbose",  "--trace",          "--help",           "--version",
          "--link ",     "--react-ms", "--flash-write-ms", "--usb-latency-ms", "--usb-packet",
          "--noise",     "--seed",     "--line-log"}) {
        // The line break and the two-space indent pin the match to the start of an option's own
        // line, so a mention inside another option's description does not count.
        const std::size_t at = help.find(std::string("\n  ") + option);
        // This has to stop the test: npos + 1 wraps to 0, and the search below would then measure
        // the first line of the help.
        ASSERT_NE(at, std::string::npos) << option;
        const std::size_t end = help.find('\n', at + 1);
        // Both positions are line breaks, so the text between them has end - at - 1 characters:
        // breaks at 100 and 181 enclose 80, which just passes. The help must also end with a line
        // break, or end would be npos and the last option would fail.
        EXPECT_LE(end - at - 1, 80u) << option; // one terminal line
    }
    EXPECT_EQ(parseOptions({"--version"}).options.version, true);
}

// The exact message of each kind of mistake: scripts and people read them.
TEST(Options, SaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // An unknown option is named without its "=value", so "--port=x" and "--port x" give the same
    // message. In the rows with two conflicting options, the message names them in the order they
    // were given. A latency of 0 counts as no latency, so --usb-packet is refused beside it just
    // as it is alone.
    const Case cases[] = {
        {{"--telemetry-ms"}, "--telemetry-ms needs a value"},
        {{"--no-pacing=1"}, "--no-pacing takes no value"},
        {{"--port", "x"}, "unknown option --port"},
        {{"--port=x"}, "unknown option --port"},
        {{"/dev/pts/3"}, "unknown option /dev/pts/3"},
        {{"--verbose", "--"}, "unknown option --"},
        // getopt_long would take a unique abbreviation; the board never did.
        {{"--verb"}, "unknown option --verb"},
        {{"-x"}, "unknown option -x"},
        {{"--link-dir", ""}, "--link-dir needs a folder"},
        {{"--store="}, "--store needs a file name"},
        {{"--trace="}, "--trace needs a file name"},
        {{"--telemetry-ms", "soon"},
         "--telemetry-ms needs a whole number of milliseconds, 0 or more"},
        {{"--stream-ms", "0"}, "--stream-ms needs a whole number of milliseconds, 1 or more"},
        {{"--stream", "--telemetry-ms", "100"}, "--stream and --telemetry-ms exclude each other"},
        {{"--stream-ms=5", "--stream"}, "--stream-ms and --stream exclude each other"},
        {{"--address", "1234"}, "--address needs one to three characters"},
        {{"--drop-write", "WX"},
         "--drop-write needs a write prefix (WC WV WB WN WM WF WG WH WJ "
         "WW) or a stored command number 1 to 9"},
        {{"--react-ms", "5ms"}, "--react-ms needs a whole number of milliseconds, 0 or more"},
        {{"--flash-write-ms", "-1"},
         "--flash-write-ms needs a whole number of milliseconds, 0 or more"},
        {{"--usb-latency-ms", "3600001"},
         "--usb-latency-ms needs a whole number of milliseconds, 0 or more"},
        {{"--usb-latency-ms", "16", "--usb-packet", "0"},
         "--usb-packet needs a whole number of characters, 1 to 4096"},
        {{"--usb-packet", "62"}, "--usb-packet goes with --usb-latency-ms"},
        {{"--usb-latency-ms", "0", "--usb-packet", "62"},
         "--usb-packet goes with --usb-latency-ms"},
        {{"--noise", "2"}, "--noise needs a share from 0 to 1, such as 0.01"},
        {{"--noise", "0.1", "--seed", "x"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--seed", "7"}, "--seed goes with --noise"},
        {{"--link="}, "--link needs a path"},
        {{"--line-log", ""}, "--line-log needs a file name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseOptions(c.arguments).error, c.error) << c.arguments[0];
}

TEST(Options, ShortHelpAndLastValueWins) {
    EXPECT_TRUE(parseOptions({"-h"}).options.help);
    // Repeating an option is no error, and the two spellings count as the same option.
    const ParsedOptions twice = parseOptions({"--firmware", "A|", "--firmware=B|"});
    EXPECT_EQ(twice.error, "");
    EXPECT_EQ(twice.options.firmware, "B|");
    // A value that looks like an option is still the value.
    EXPECT_EQ(parseOptions({"--firmware", "--verbose"}).options.firmware, "--verbose");
    // The other half of the rule: an argument taken as a value must not be read again as an
    // option.
    EXPECT_FALSE(parseOptions({"--firmware", "--verbose"}).options.verbose);
}
