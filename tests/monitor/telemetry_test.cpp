// What the window makes of the board's unasked reads, and the points a chart series keeps.

#include "base/cp1251.h"
#include "console/command_rows.h"
#include "link/version_reply.h"
#include "memory/stored_commands.h"
#include "monitor/stairs_trace.h"
#include "monitor/telemetry.h"
#include "monitor/telemetry_stream.h"

#include <gtest/gtest.h>

namespace {

struct HFrameCase {
    const char* name;
    QByteArray read;
    int frequencyCentiHz;
    int currentMilliA;
};

class HFrameDecoding : public testing::TestWithParam<HFrameCase> {};

TEST_P(HFrameDecoding, ReadsSignedBytesAtFixedPlaces) {
    const HFrameCase& c = GetParam();
    const HFrame frame = decodeHFrame(c.read);
    EXPECT_EQ(frame.frequencyCentiHz, c.frequencyCentiHz);
    EXPECT_EQ(frame.currentMilliA, c.currentMilliA);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HFrameDecoding,
    testing::Values(
        HFrameCase{"Plain", QByteArray("H\x00\x64\x00", 4), 100, 0},
        // 0x88 in the low place subtracts 120 rather than adding 136.
        HFrameCase{"SignedLowByte", QByteArray("H\x13\x88\x0A", 4), 4744, 1489},
        HFrameCase{"Small", QByteArray("H\x01\xF4\x05", 4), 244, 744},
        // -148.9 is cut toward zero to -148, not floored to -149.
        HFrameCase{"NegativeCurrentCutTowardZero", QByteArray("H\x00\x00\xFF", 4), 0, -148},
        HFrameCase{"MostNegative", QByteArray("H\x80\x00\x80", 4), -32768, -19062},
        HFrameCase{"HAlone", QByteArray("H"), 0, 0},
        // Places count from the start of the read, not from the "H".
        HFrameCase{"HNotFirst", QByteArray("xH12"), 18481, 7446},
        HFrameCase{"TwoCharacters", QByteArray("HH"), 18432, 0},
        // A fifth character, should a read ever hold one, is the low byte of the current.
        HFrameCase{"FifthCharacterIsCurrentLowByte", QByteArray("H\x00\x00\x01\x05", 5), 0, 151}),
    [](const testing::TestParamInfo<HFrameCase>& info) { return std::string(info.param.name); });

TEST(HFrameDecoding, GivesDriveValuesInHertzAndAmperes) {
    const HFrame frame = decodeHFrame(QByteArray("H\x13\x88\x0A", 4));
    EXPECT_DOUBLE_EQ(frame.frequencyHz(), 47.44);
    EXPECT_DOUBLE_EQ(frame.currentA(), 1.489);
}

TEST(TelemetryReads, LinkOkNeedsBothMarksAndAFrameNeedsAnH) {
    struct Case {
        QByteArray read;
        bool linkOk;
        bool hFrame;
    };
    const Case cases[] = {
        {"E1!x", true, false},  {"!..E", true, false},  {"E12x", false, false},
        {"x!!x", false, false}, {"e1!x", false, false}, {"", false, false},
        {"HE!", true, true},    {"xH12", false, true},  {"h123", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        EXPECT_EQ(reportsLinkOk(c.read), c.linkOk);
        EXPECT_EQ(holdsHFrame(c.read), c.hFrame);
    }
}

TEST(StairsTrace, XCountsPointsSinceTheLastClear) {
    StairsTrace trace;
    trace.add(5);
    trace.add(7);
    ASSERT_EQ(trace.points().size(), 2u);
    EXPECT_EQ(trace.points()[0], QPointF(0, 5));
    EXPECT_EQ(trace.points()[1], QPointF(1, 7));
    trace.clear();
    EXPECT_TRUE(trace.points().empty());
    trace.add(9);
    EXPECT_EQ(trace.points().front(), QPointF(0, 9));
}

TEST(StairsTrace, KeepsOnePageOfPointsWhileXGoesOn) {
    StairsTrace trace;
    for (int i = 0; i < StairsTrace::kPagePoints; ++i)
        EXPECT_FALSE(trace.add(i));
    EXPECT_TRUE(trace.add(-1));
    EXPECT_TRUE(trace.add(-2));
    ASSERT_EQ(qsizetype(trace.points().size()), StairsTrace::kPagePoints);
    EXPECT_EQ(trace.points().front(), QPointF(2, 2));
    EXPECT_EQ(trace.points().back(), QPointF(StairsTrace::kPagePoints + 1, -2));
    EXPECT_EQ(trace.nextX(), StairsTrace::kPagePoints + 2);
}

TEST(StairsTrace, StairsStepAcrossBeforeGoingUpOrDown) {
    StairsTrace trace;
    trace.add(1);
    trace.add(3);
    trace.add(2);
    const QList<QPointF> expected{{0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 2}};
    EXPECT_EQ(trace.stairs(), expected);
}

TEST(StairsTrace, StairsEndWithTheFirstPointPastTheLastX) {
    StairsTrace trace;
    for (double y : {1, 3, 2, 5})
        trace.add(y);
    const QList<QPointF> throughX2{{0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 2}};
    EXPECT_EQ(trace.stairs(1), throughX2);
    EXPECT_EQ(trace.stairs(1.5), throughX2);
    EXPECT_EQ(trace.stairs(-1), QList<QPointF>{QPointF(0, 1)});
    EXPECT_EQ(trace.stairs(3).size(), 7);
}

} // namespace

// ---- A continuous stream cut into frames (vantrelctl monitor) ----

struct StreamCase {
    const char* name;
    QByteArrayList chunks; // as the reads return them
    QByteArrayList frames; // the frames, in order
    qint64 skipped;
};

class TelemetryStreamCutting : public testing::TestWithParam<StreamCase> {};

TEST_P(TelemetryStreamCutting, FindsTheFramesWhereverTheReadsEnd) {
    const StreamCase& c = GetParam();
    TelemetryFrameCutter cutter;
    QByteArrayList frames;
    for (const QByteArray& chunk : c.chunks) {
        for (const TelemetryFrameCutter::Frame& frame : cutter.append(chunk)) {
            EXPECT_EQ(frame.kind, frame.bytes.startsWith('H') ? TelemetryFrameCutter::Kind::H
                                                              : TelemetryFrameCutter::Kind::Status);
            frames << frame.bytes;
        }
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(cutter.skippedBytes(), c.skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TelemetryStreamCutting,
    testing::Values(StreamCase{"WholeFrames",
                               {QByteArray("H\x14\x88\x15", 4) + "E01!"},
                               {QByteArray("H\x14\x88\x15", 4), "E01!"},
                               0},
                    // A frame split across reads is put together again.
                    StreamCase{"SplitAcrossReads",
                               {"H", QByteArray("\x00", 1), QByteArray("\x64\x07", 2), "E0", "1!"},
                               {QByteArray("H\x00\x64\x07", 4), "E01!"},
                               0},
                    // An "E" or "H" inside an H frame's values does not start a frame: the frame is
                    // taken whole once it has begun.
                    StreamCase{"LettersInsideValues", {"HEH!HH!E"}, {"HEH!", "HH!E"}, 0},
                    // Bytes of a frame the reader joined halfway are skipped until the next frame.
                    StreamCase{"JoinedHalfway",
                               {QByteArray("\x88\x15", 2) + "H\x01\x02\x03"},
                               {QByteArray("H\x01\x02\x03", 4)},
                               2},
                    StreamCase{"EWithoutBang", {"E01?H123"}, {"H123"}, 4},
                    StreamCase{"Incomplete", {"H12"}, {}, 0}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// ---- A reply told apart from the telemetry around it ----------------------------------------

namespace {

const QByteArray kH = QByteArray("H\x14\x88\x05", 4); // 50 Hz, 0.74 A
const QByteArray kStatus = "E01!";

QString versionCut(const QByteArray& reply) {
    return versionText(fromCp1251(reply)).value_or(QString());
}

QString codeCut(const QByteArray& reply) {
    return replyCode(fromCp1251(reply));
}

struct SeparationCase {
    const char* name;
    QByteArray read;
    ReplyFormCheck form;
    ReplyCut cut;
    SeparatedReply::Outcome outcome;
    QByteArray reply;
    QByteArray telemetry;
};

QByteArray frames(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += i % 25 == 24 ? kStatus : kH;
    return bytes;
}

} // namespace

TEST(SeparateTelemetry, FramesAroundAndInsideAReply) {
    using O = SeparatedReply::Outcome;
    const SeparationCase cases[] = {
        {"a reply of its form is taken as it is", "Vantrel SIM v1.0|", versionReplyForm, versionCut,
         O::Reply, "Vantrel SIM v1.0|", ""},
        {"frames before and after", kH + "Vantrel SIM v1.0|" + kStatus, versionReplyForm,
         versionCut, O::Reply, "Vantrel SIM v1.0|", kH + kStatus},
        {"a frame inside", "TS>r: 01" + kH + " F4", rowReplyForm, codeCut, O::Reply, "TS>r: 01 F4",
         kH},
        {"a frame the read's end cuts short", "TS>r: 01 F4" + kH.left(2), rowReplyForm, codeCut,
         O::Reply, "TS>r: 01 F4", kH.left(2)},
        {"a stored command in a stream", "R1>  01.06.00.01.7C 07" + kH + kStatus + kH.left(3),
         storedCommandReplyForm, storedCommandEditText, O::Reply, "R1>  01.06.00.01.7C 07",
         kH + kStatus + kH.left(3)},
        // Frames kept or taken out before the marker read the same: no doubt.
        {"before a stored command's marker and inside it",
         kStatus + "R1>  01.06" + kH + ".00.01.7C 07", storedCommandReplyForm,
         storedCommandEditText, O::Reply, "R1>  01.06.00.01.7C 07", kStatus + kH},
        // Whatever stands before a row reply's "r:" is no part of its cut: it stays.
        {"before a row reply's marker", kH + "TS>r: 01 F4", rowReplyForm, codeCut, O::Reply,
         kH + "TS>r: 01 F4", ""},
        {"half a reply and frames", "TS>r: 0" + kStatus, rowReplyForm, codeCut, O::NotItsForm, "",
         ""},
        {"frames alone", kH + kStatus, versionReplyForm, versionCut, O::NotItsForm, "", ""},
        {"nothing", "", versionReplyForm, versionCut, O::NotItsForm, "", ""},
        // A status frame prints: the board may have said "E01!V1" or "V1".
        {"a status frame before a version", kH + kStatus + "V1|", versionReplyForm, versionCut,
         O::Undecided, "", ""},
        // Taking out "E01!" leaves "HELLO|"; taking out "HELL" as well leaves "O|".
        {"two replies", "HELLO|" + kStatus, versionReplyForm, versionCut, O::Undecided, "", ""},
        // A stream without end around a reply holds too many ways to try.
        {"too many frames", frames(40) + "V1|" + frames(40), versionReplyForm, versionCut,
         O::Undecided, "", ""},
    };
    for (const SeparationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SeparatedReply got = separateTelemetry(c.read, c.form, c.cut);
        EXPECT_EQ(got.outcome, c.outcome);
        EXPECT_EQ(got.reply, c.reply);
        EXPECT_EQ(got.telemetry, c.telemetry);
    }
}

TEST(SeparateTelemetry, WhereAFrameStarts) {
    EXPECT_EQ(telemetryFrameAt("xH123", 1), 4);
    EXPECT_EQ(telemetryFrameAt("E01!", 0), 4);
    EXPECT_EQ(telemetryFrameAt("E01?", 0), 0);
    EXPECT_EQ(telemetryFrameAt("xxE0", 2), 2); // cut short by the read's end
    EXPECT_EQ(telemetryFrameAt("H1", 0), 2);
    EXPECT_EQ(telemetryFrameAt("R1>", 0), 0);
    EXPECT_EQ(telemetryFrameAt("H", 1), 0);
}
