#include "configurator_reading.h"
#include "paced_line.h"
#include "simulated_board.h"
#include "telemetry_frames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace boardsim;
using namespace std::chrono_literals;

namespace {

const SimTime kStart{std::chrono::hours(1)};

struct Frame {
    std::chrono::milliseconds at;
    std::string bytes;
};

class TelemetryTest : public ::testing::Test {
protected:
    explicit TelemetryTest(milliseconds period = 200ms)
        : board(settingsWith(period), defaultStoredCommands(), kStart) {
        board.connect(kStart);
    }
    static BoardSettings settingsWith(milliseconds period) {
        BoardSettings settings;
        settings.telemetryPeriod = period;
        return settings;
    }

    // Lets time pass in steps of 1 ms, the line always idle; returns what the board sent.
    std::vector<Frame> runUntil(std::chrono::milliseconds end) {
        std::vector<Frame> frames;
        for (; now <= end; now += 1ms) {
            std::string out =
                board.poll(kStart + now, lineIdle ? std::optional(kStart) : std::nullopt);
            if (!out.empty())
                frames.push_back({now, out});
        }
        return frames;
    }
    std::string send(std::string_view bytes) { return board.receive(bytes, kStart + now); }

    SimulatedBoard board;
    std::chrono::milliseconds now{0};
    bool lineIdle = true;
};

class NoTelemetryTest : public TelemetryTest {
protected:
    NoTelemetryTest() : TelemetryTest(0ms) {}
};

} // namespace

TEST(HFrame, EveryFrequencyDecodesToItself) {
    for (int code = kMinHFrameFrequencyCode; code <= kMaxHFrameFrequencyCode; ++code) {
        const std::string frame = hFrame(code * 0.01, 0.0);
        ASSERT_EQ(frame.size(), 4u);
        ASSERT_EQ(frame[0], 'H');
        ASSERT_EQ(configurator::decodeHFrame(frame).frequencyCode, code) << code * 0.01 << " Hz";
    }
    // Beyond what four bytes carry, the nearest end.
    EXPECT_EQ(configurator::decodeHFrame(hFrame(400.0, 0.0)).frequencyCode,
              kMaxHFrameFrequencyCode);
}

TEST(HFrame, BytesOfKnownFrames) {
    struct Case {
        double hz;
        double amps;
        std::string bytes;
    };
    const Case cases[] = {
        {1.0, 0.0, std::string("H\x00\x64\x00", 4)},
        {47.44, 1.489, "H\x13\x88\x0A"}, // a low byte from 0x80 up counts negative
        {50.0, 0.744, "H\x14\x88\x05"},  // so 50.00 Hz needs one more in the high byte
        {2.44, 0.744, "H\x01\xF4\x05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(hFrame(c.hz, c.amps), c.bytes);
    }
}

TEST(HFrame, CurrentIsTheNearestTheConfiguratorCanShow) {
    // One current byte shows steps of about 0.149 A, from 0 to 18.9 A.
    const double step = 256.0 / 1719.0;
    for (int milliamps = 0; milliamps <= 18900; milliamps += 7) {
        const double amps = milliamps * 0.001;
        const int shown = configurator::decodeHFrame(hFrame(50.0, amps)).currentCode;
        ASSERT_LE(std::abs(shown * 0.001 - amps), step / 2 + 0.001) << amps << " A";
    }
    EXPECT_EQ(configurator::decodeHFrame(hFrame(0.0, 100.0)).currentCode, 18913); // the most
}

TEST_F(TelemetryTest, NothingBeforeTheFirstRequestOfAConnection) {
    EXPECT_TRUE(runUntil(2000ms).empty());
}

TEST_F(TelemetryTest, KeepsOffTheLineAfterRequestsThenSendsEveryPeriod) {
    EXPECT_EQ(send("TC"), "Vantrel SIM v1.0|");
    std::vector<Frame> frames = runUntil(3999ms);
    // The version read waits up to 2.57 s: nothing for 3 s after "TC".
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].at, 3000ms);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].at - frames[i - 1].at, 200ms);

    // After another request, 600 ms of quiet for its reply read.
    EXPECT_EQ(send("A"), "003");
    frames = runUntil(4599ms);
    EXPECT_TRUE(frames.empty());
    frames = runUntil(4600ms);
    ASSERT_EQ(frames.size(), 1u);

    // The link-check byte has no reply: the frames go on as they were.
    now = 4700ms;
    EXPECT_EQ(send("1"), "");
    frames = runUntil(4800ms);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].at, 4800ms);
}

TEST_F(TelemetryTest, FramesCarryTheDriveAndNowAndThenAStatus) {
    send("TS01.06.00.01.00.01.|"); // forward
    const std::vector<Frame> frames = runUntil(11000ms);
    ASSERT_GE(frames.size(), 2u * SimulatedBoard::kStatusFrameEvery);
    int status = 0;
    for (const Frame& frame : frames) {
        ASSERT_EQ(frame.bytes.size(), 4u);
        if (frame.bytes[0] == 'E') {
            // What the configurator looks for in a status frame.
            EXPECT_NE(frame.bytes.find('!'), std::string::npos);
            EXPECT_EQ(frame.bytes.find('H'), std::string::npos);
            ++status;
        }
    }
    EXPECT_EQ(status, int(frames.size()) / SimulatedBoard::kStatusFrameEvery);
    // The last H frame shows the drive at its set point.
    const Frame& last = frames.back().bytes[0] == 'H' ? frames.back() : frames[frames.size() - 2];
    const configurator::DecodedHFrame decoded = configurator::decodeHFrame(last.bytes);
    EXPECT_EQ(decoded.frequencyCode, 5000);
    EXPECT_NEAR(decoded.currentCode * 0.001, board.drive().current(), 0.08);
}

TEST_F(TelemetryTest, WaitsForTheLineAndForARequestStillArriving) {
    send("A");
    lineIdle = false;
    EXPECT_TRUE(runUntil(1000ms).empty());
    lineIdle = true;
    // Half a request holds the frames back until the quiet gap gives it up.
    const std::chrono::milliseconds sentAt = now;
    send("T");
    const std::vector<Frame> frames = runUntil(1100ms);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].at, sentAt + SimulatedBoard::kQuietGap);
}

TEST_F(TelemetryTest, StopsWhenThePortClosesAndWaitsAgainAfterTheNextOpen) {
    send("A");
    EXPECT_FALSE(runUntil(1000ms).empty());
    board.disconnect();
    EXPECT_TRUE(runUntil(2000ms).empty());
    board.connect(kStart + now);
    EXPECT_TRUE(runUntil(3000ms).empty());
    send("A");
    EXPECT_FALSE(runUntil(4000ms).empty());
}

TEST_F(NoTelemetryTest, ZeroPeriodSendsNothing) {
    send("A");
    EXPECT_TRUE(runUntil(5000ms).empty());
}

namespace {

// A streaming board behind its paced line, as the far end of the terminal sees it.
class StreamTest : public ::testing::Test {
protected:
    explicit StreamTest(milliseconds period = 0ms)
        : board(settingsWith(period), defaultStoredCommands(), kStart) {
        board.connect(kStart);
    }
    static BoardSettings settingsWith(milliseconds period) {
        BoardSettings settings;
        settings.telemetryMode = TelemetryMode::Stream;
        settings.telemetryPeriod = period;
        return settings;
    }

    // Lets time pass in steps of step, the board looking at each; returns the characters
    // that left on the line. The frames of each look go on the line as the simulated board's
    // terminal puts them there: each at its start, as many as have fallen due.
    std::string runFor(std::chrono::microseconds time, std::chrono::microseconds step = 100us) {
        std::string sent;
        for (const auto end = now + time; now < end; now += step) {
            const SimTime at = kStart + now;
            sent += line.take(at);
            for (std::string out = board.poll(at, line.idleSince()); !out.empty();
                 out = board.poll(at, line.idleSince())) {
                line.pushOnSchedule(out, board.scheduledStart().value_or(at));
                sent += line.take(at);
            }
        }
        return sent;
    }
    // A request arrives now; its reply joins the line behind what is still being sent.
    void request(std::string_view bytes) {
        line.push(board.receive(bytes, kStart + now), kStart + now,
                  line.replyStart(bytes.size(), kStart + now));
    }

    SimulatedBoard board;
    PacedLine line;
    std::chrono::microseconds now{0};
};

class StreamEveryPeriodTest : public StreamTest {
protected:
    StreamEveryPeriodTest() : StreamTest(50ms) {}
};

// Whole frames, in order, from the start of the text: H frames and now and then a status
// frame; returns how many, and stops at the first bytes that are no frame.
std::size_t framesAtStart(std::string_view bytes, std::size_t& end) {
    std::size_t count = 0;
    end = 0;
    while (end + 4 <= bytes.size() &&
           (bytes[end] == 'H' || bytes.substr(end, 4) == std::string_view(kStatusFrame))) {
        end += 4;
        ++count;
    }
    return count;
}

} // namespace

TEST_F(StreamTest, FillsTheLineFromTheOpenWithoutARequest) {
    const std::string sent = runFor(1s);
    // 9600 baud carries 960 characters a second, and the stream leaves no gap.
    EXPECT_GE(sent.size(), 959u);
    EXPECT_LE(sent.size(), 961u);
    std::size_t end = 0;
    EXPECT_EQ(framesAtStart(sent, end), sent.size() / 4);
    EXPECT_EQ(end, sent.size() - sent.size() % 4);
    EXPECT_NE(sent.find(kStatusFrame), std::string::npos);
}

TEST_F(StreamTest, AnswersBetweenTwoFramesAndGoesOnAtOnce) {
    std::string sent = runFor(10ms + 500us); // the third frame is on its way
    request("A");
    sent += runFor(1s);
    const std::size_t reply = sent.find("003");
    ASSERT_NE(reply, std::string::npos);
    // The frame on its way is finished, then the reply, then the frames again without the
    // pause the quiet telemetry keeps after a request.
    std::size_t end = 0;
    EXPECT_EQ(framesAtStart(sent, end), 3u);
    EXPECT_EQ(end, reply);
    EXPECT_EQ(framesAtStart(std::string_view(sent).substr(reply + 3), end),
              (sent.size() - reply - 3) / 4);
    // The line never falls quiet: 1010.5 ms carry 970 characters.
    EXPECT_GE(sent.size(), 969u);
}

// A board that the machine holds up (it looks at its line only every 30 ms, then once after
// 300 ms) keeps the stream's pace all the same: what fell due meanwhile goes at once.
TEST_F(StreamTest, KeepsThePaceWhenItLooksLate) {
    std::string sent = runFor(2ms); // a frame is on the line
    for (const auto step : {30ms, 300ms})
        sent += runFor(std::chrono::milliseconds(600), step);
    const auto lastLook = now; // 1202 ms
    sent += runFor(100us);
    // Every character the line could carry since the open, in whole frames as they left.
    EXPECT_EQ(sent.size(), std::size_t(lastLook / PacedLine::kCharacterTimeAt9600) + 1);
    std::size_t end = 0;
    EXPECT_EQ(framesAtStart(sent, end), sent.size() / 4);
    EXPECT_NE(sent.find(kStatusFrame), std::string::npos);
}

TEST_F(StreamEveryPeriodTest, KeepsItsPeriodWhenItLooksLate) {
    runFor(1ms);
    now += 1s;
    // The frames of 50, 100, ..., 1000 ms, all looked at only at 1001 ms.
    EXPECT_EQ(runFor(100us).size(), 20u * 4u);
}

TEST_F(StreamTest, AFrameDueOnABusyLineWaitsForTheLineNotForTheClock) {
    runFor(2ms); // a frame is on the line
    ASSERT_FALSE(line.idle());
    // Woken only by the line itself meanwhile, or the board would spin until it is free.
    EXPECT_EQ(board.nextWakeup(std::nullopt), std::nullopt);
    EXPECT_LE(board.nextWakeup(kStart + now), kStart + now);
    EXPECT_TRUE(line.nextDue().has_value());
}

TEST_F(StreamEveryPeriodTest, SendsEveryPeriodEvenRightAfterARequest) {
    std::string sent = runFor(20ms);
    EXPECT_EQ(sent.size(), 4u); // one frame at the open
    request("TC");
    sent = runFor(200ms);
    // The version, then a frame every 50 ms without the 3 s the quiet telemetry keeps off.
    ASSERT_EQ(sent.rfind("Vantrel SIM v1.0|", 0), 0u) << sent;
    EXPECT_EQ(sent.size(), 17u + 4u * 4u);
}

TEST(PacedLine, SendsAtTheLinesPace) {
    PacedLine line;
    line.push(std::string(100, 'x'), kStart);
    std::size_t sent = line.take(kStart).size();
    EXPECT_EQ(sent, 1u); // the first character leaves at once
    sent += line.take(kStart + 50ms).size();
    EXPECT_EQ(sent, 48u); // the 49th leaves at 50.00002 ms
    sent += line.take(kStart + 103ms).size();
    EXPECT_EQ(sent, 99u);
    EXPECT_EQ(line.nextDue(), kStart + 99 * PacedLine::kCharacterTimeAt9600);
    sent += line.take(kStart + 104ms).size();
    EXPECT_EQ(sent, 100u);
    EXPECT_TRUE(line.idle());
    // A line that has been quiet starts the next character at once.
    line.push("ab", kStart + 1s);
    EXPECT_EQ(line.take(kStart + 1s), "a");
}

TEST(PacedLine, AReplyStartsOnceTheRequestHasComeInAtTheSamePace) {
    PacedLine line;
    // "R1" takes 2.08 ms on the line before the board can start on it.
    const SimTime start = line.replyStart(2, kStart);
    EXPECT_GE(start - kStart, 2 * PacedLine::kCharacterTimeAt9600);
    line.push("R1>", kStart, start);
    EXPECT_EQ(line.take(start - 1us), "");
    EXPECT_EQ(line.take(start), "R");
    // A reply queued behind one still being sent follows it without a gap.
    line.push("OK", start + 100us, line.replyStart(40, start + 100us));
    EXPECT_EQ(line.take(start + 4 * PacedLine::kCharacterTimeAt9600), "1>OK");
}

TEST(PacedLine, WithoutPacingEverythingLeavesAtOnce) {
    PacedLine line(std::chrono::nanoseconds(0));
    line.push(std::string(500, 'x'), kStart, line.replyStart(2, kStart));
    EXPECT_EQ(line.take(kStart).size(), 500u);
}
