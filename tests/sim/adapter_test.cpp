// The line as real hardware makes it: a USB adapter that hands characters to the PC in
// bursts, noise that corrupts some of them, the board's reaction time and the time its Flash
// writes take.

#include "line_noise.h"
#include "line_to_pc.h"
#include "simulated_board.h"
#include "usb_adapter.h"

#include <gtest/gtest.h>

#include <bit>

using namespace boardsim;
using namespace std::chrono_literals;

namespace {

const SimTime kStart{std::chrono::hours(1)};

struct Delivery {
    std::chrono::microseconds at; // after the first character left the board
    std::size_t size;
};

// count characters leaving the board every spacing from kStart (all at once for a spacing
// of zero), the adapter looked at every 100 us; what reached the PC, and when.
std::vector<Delivery> deliveries(UsbAdapter& adapter, std::size_t count,
                                 std::chrono::nanoseconds spacing) {
    std::vector<Delivery> out;
    std::size_t sent = 0;
    for (auto t = 0us; t <= 1s; t += 100us) {
        for (; sent < count && spacing * std::int64_t(sent) <= t; ++sent)
            adapter.receive('x', kStart + spacing * std::int64_t(sent));
        if (const std::string got = adapter.take(kStart + t); !got.empty())
            out.push_back({t, got.size()});
    }
    return out;
}

std::vector<std::size_t> sizes(const std::vector<Delivery>& list) {
    std::vector<std::size_t> result;
    result.reserve(list.size());
    for (const Delivery& d : list)
        result.push_back(d.size);
    return result;
}

} // namespace

TEST(UsbAdapter, HandsOverInBurstsByTimerOrFullPacket) {
    struct Case {
        const char* name;
        milliseconds latency;
        std::size_t packet;
        std::chrono::nanoseconds spacing;
        std::size_t count;
        std::vector<std::size_t> bursts;
        std::chrono::microseconds lastAt;
    };
    const auto paced = PacedLine::kCharacterTimeAt9600;
    const Case cases[] = {
        // At 9600 baud 16 characters come in within 16 ms (the 17th at 16.67 ms): the
        // timer ends each burst. The last, of 4, began at 100 ms and went at 116 ms.
        {"FTDI at 9600 baud", 16ms, 62, paced, 100, {16, 16, 16, 16, 16, 16, 4}, 116'000us},
        // A packet of 8 fills in 7.3 ms, before the timer.
        {"small packets", 16ms, 8, paced, 20, {8, 8, 4}, 32'700us},
        // All at once: a full packet at once, the rest when the timer runs out.
        {"a reply sent at once", 16ms, 62, 0ns, 100, {62, 38}, 16'000us},
        {"exactly one packet", 16ms, 62, 0ns, 62, {62}, 0us},
        {"longer timer", 40ms, 62, paced, 30, {30}, 40'000us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbAdapter adapter(c.latency, c.packet);
        const std::vector<Delivery> got = deliveries(adapter, c.count, c.spacing);
        EXPECT_EQ(sizes(got), c.bursts);
        ASSERT_FALSE(got.empty());
        // On the first look at or after it: the adapter is looked at every 100 us.
        EXPECT_GE(got.back().at, c.lastAt);
        EXPECT_LE(got.back().at, c.lastAt + 100us);
        EXPECT_TRUE(adapter.idle());
    }
}

TEST(UsbAdapter, WithoutLatencyEveryCharacterPassesAtOnce) {
    UsbAdapter adapter;
    adapter.receive('A', kStart);
    EXPECT_EQ(adapter.take(kStart), "A");
    EXPECT_EQ(adapter.nextDue(), std::nullopt);
}

TEST(UsbAdapter, SaysWhenTheHeldBurstIsDueAndDropsItWhenTheFarEndGoes) {
    UsbAdapter adapter(16ms, 62);
    EXPECT_EQ(adapter.nextDue(), std::nullopt);
    adapter.receive('A', kStart);
    adapter.receive('B', kStart + 5ms);
    EXPECT_EQ(adapter.nextDue(), kStart + 16ms);
    EXPECT_EQ(adapter.take(kStart + 15ms), "");
    EXPECT_FALSE(adapter.idle());
    adapter.clear();
    EXPECT_TRUE(adapter.idle());
    EXPECT_EQ(adapter.take(kStart + 20ms), "");
}

TEST(LineNoise, WithoutNoiseNothingChanges) {
    LineNoise noise(0.0, 1);
    const std::string all(4096, '\x55');
    EXPECT_EQ(noise.apply(all), all);
}

TEST(LineNoise, EachCorruptedCharacterHasOneBitFlippedOrIsLost) {
    LineNoise noise(1.0, 7);
    int lost = 0;
    for (int i = 0; i < 4000; ++i) {
        const char sent = char(i);
        const std::optional<char> arrived = noise.pass(sent);
        if (!arrived) {
            ++lost;
            continue;
        }
        ASSERT_EQ(std::popcount(unsigned(static_cast<unsigned char>(*arrived ^ sent))), 1) << i;
    }
    // Half of them, give or take a few standard deviations (about 32).
    EXPECT_GT(lost, 1800);
    EXPECT_LT(lost, 2200);
}

TEST(LineNoise, CorruptsItsShareAndRepeatsWithItsSeed) {
    const std::string sent(100'000, 'V');
    const std::string arrived = LineNoise(0.01, 42).apply(sent);
    // About 1000 characters corrupted, half of them lost; the standard deviation is about 31.
    const auto lost = std::ptrdiff_t(sent.size() - arrived.size());
    const auto flipped =
        std::count_if(arrived.begin(), arrived.end(), [](char c) { return c != 'V'; });
    EXPECT_GT(lost + flipped, 850);
    EXPECT_LT(lost + flipped, 1150);
    EXPECT_GT(lost, 380);
    EXPECT_GT(flipped, 380);

    EXPECT_EQ(LineNoise(0.01, 42).apply(sent), arrived);
    EXPECT_NE(LineNoise(0.01, 43).apply(sent), arrived);
}

// The board may look late on a busy machine; the adapter still sees each character at the
// moment it left the board, so the bursts stay what the line makes of them.
TEST(LineToPc, BurstsDoNotDependOnWhenTheBoardLooks) {
    LineToPc toPc(PacedLine(), LineNoise(), UsbAdapter(16ms, 62));
    toPc.send(std::string(40, 'x'), kStart, kStart);
    // By 20 ms characters 0 to 19 have left; the burst of the first 16 ended when the 17th
    // came in at 16.67 ms.
    EXPECT_EQ(toPc.take(kStart + 20ms).size(), 16u);
    // Next: the 21st character, before the held burst is due.
    EXPECT_EQ(toPc.nextDue(), kStart + 20 * PacedLine::kCharacterTimeAt9600);
    // The second burst ended when the 33rd came in at 33.33 ms, the last went at 49.33 ms.
    EXPECT_EQ(toPc.take(kStart + 40ms).size(), 16u);
    EXPECT_EQ(toPc.take(kStart + 100ms).size(), 8u);
    EXPECT_EQ(toPc.nextDue(), std::nullopt);
}

// A write's acknowledgement leaves once the Flash write is done, even when the line was busy
// as the request came in; what the board answers after it keeps its place.
TEST(LineToPc, AnAcknowledgementWaitsForItsWrite) {
    LineToPc toPc;
    toPc.send("H\x01\x02\x03", kStart, kStart); // a frame on the line
    toPc.send("OK", kStart + 1ms, kStart + 10ms, 40ms);
    toPc.send("003", kStart + 2ms, kStart + 12ms);
    EXPECT_FALSE(toPc.idle());
    std::string arrived;
    std::chrono::microseconds acknowledged{};
    for (auto t = 0us; t <= 100ms; t += 100us) {
        const std::string got = toPc.take(kStart + t);
        if (arrived.size() < 5 && arrived.size() + got.size() >= 5)
            acknowledged = t;
        arrived += got;
    }
    EXPECT_EQ(arrived, "H\x01\x02\x03OK003");
    EXPECT_GE(acknowledged, 50ms);
    EXPECT_LT(acknowledged, 51ms);
    EXPECT_TRUE(toPc.idle());
}

TEST(PacedLine, TheBoardsReactionTimeIsItsOwn) {
    const auto character = PacedLine::kCharacterTimeAt9600;
    struct Case {
        const char* name;
        PacedLine line;
        std::chrono::nanoseconds expected;
    };
    const Case cases[] = {
        {"paced, as always", PacedLine(), 2 * character + 5ms},
        {"paced, slower board", PacedLine(character, 30ms), 2 * character + 30ms},
        {"unpaced, as always", PacedLine(0ns), 0ns},
        {"unpaced with a reaction time", PacedLine(0ns, 30ms), 30ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line.replyStart(2, kStart) - kStart, c.expected) << c.name;
}

TEST(FlashWriteTime, OnlyWritesTakeIt) {
    BoardSettings settings;
    settings.flashWriteTime = 40ms;
    settings.dropWrite = "WV";
    SimulatedBoard board(settings, defaultStoredCommands(), kStart);
    board.connect(kStart);
    struct Step {
        const char* request;
        milliseconds work;
    };
    const Step steps[] = {
        {"WC01.02.|", 40ms},
        {"A", 0ms},
        {"WC01.02.|WB03.|", 80ms}, // two writes, one after the other
        {"WV01.|", 0ms},           // lost on the line: the board never writes it
        {"R1", 0ms},
        {"TS01.03.00.24.00.01.|", 0ms},
    };
    auto at = kStart;
    for (const Step& step : steps) {
        board.receive(step.request, at += 1s);
        EXPECT_EQ(board.lastWorkTime(), step.work) << step.request;
    }
    // A write whose text ends with the quiet gap is answered by poll, after its write.
    EXPECT_EQ(board.receive("WC01", at += 1s), "");
    EXPECT_EQ(board.poll(at + 100ms, kStart), "OK");
    EXPECT_EQ(board.lastWorkTime(), 40ms);
}
