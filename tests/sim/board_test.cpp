#include "configurator_reading.h"
#include "flash_reply.h"
#include "simulated_board.h"

#include <gtest/gtest.h>

#include <random>

using namespace boardsim;
using namespace std::chrono_literals;

namespace {

const SimTime kStart{std::chrono::hours(1)};

// The edit text the configurator shows for a stored text: the terminator comes back as the
// final "|", whether or not the text kept one.
std::string expectedEditText(std::string stored) {
    if (!stored.empty() && stored.back() == '|')
        stored.pop_back();
    return stored + "|";
}

void expectRoundTrip(const std::string& stored, int commandNumber = 1) {
    const std::string reply = flashReply(commandNumber, stored);
    ASSERT_LE(reply.size(), 40u) << "stored: " << stored;
    EXPECT_EQ(configurator::editTextFromFlashReply(reply), expectedEditText(stored))
        << "stored: " << stored << "\nreply: " << reply;
}

class BoardTest : public ::testing::Test {
protected:
    BoardTest() : board(BoardSettings{}, defaultStoredCommands(), kStart) { board.connect(kStart); }

    // A request at the given moment after the start; the board's replies to it.
    std::string send(std::string_view bytes, std::chrono::milliseconds at = 0ms) {
        return board.receive(bytes, kStart + at);
    }

    SimulatedBoard board;
};

} // namespace

TEST(FlashReply, BoardFormOfTheWorkedExample) {
    // Text of 12 characters from the 6th, "7C" at the 18th, length 07 at the 21st.
    EXPECT_EQ(flashReply(1, "01.06.00.01.|"), "R1>  01.06.00.01.7C 07");
    // A text whose length is no multiple of three: the length field goes first and the
    // text runs to the end of the reply.
    EXPECT_EQ(flashReply(8, "01.33.00|"), "7C 06>  01.33.00");
}

TEST(FlashReply, EveryKindOfStoredTextComesBackAsStored) {
    struct Case {
        const char* name;
        std::string stored;
        bool boardForm;
    };
    const Case cases[] = {
        {"four bytes with trailing dot", "01.06.00.01.|", true},
        {"ten bytes, the longest typed command", "01.02.03.04.05.06.07.08.09.0A.|", true},
        {"template without trailing dot", "01.33.00|", false},
        {"terminator alone", "|", true},
        {"empty", "", true},
        {"no terminator", "01.06.00.01.", true},
        {"no terminator, odd length", "01.06", false},
        {"holds the digits 7C", "01.7C.00.|", false},
        {"holds 7C, odd length", "7C|", false},
        {"ends in 7 before the terminator", "01.06.07|", false},
        {"ends in 7, length a multiple of 3", "017|", true},
        {"holds >", "0>1|", true},
        {"holds > and 7C", ">7C>7C|", false},
        {"bar inside", "01|02|", false},
        {"30 hex digits without terminator", "0123456789ABCDEF0123456789ABCD", true},
        {"31 characters", "0123456789ABCDEF0123456789ABCDE", false},
        {"32 characters, the most the board keeps", "0123456789ABCDEF0123456789ABCDEF", false},
        {"30 characters with 7C and terminator", "7C7C7C7C7C7C7C7C7C7C7C7C7C7C7C|", false},
        {"Cyrillic bytes", "\xC0\xC1\xC2.\xFF.|", true},
        {"NUL and line end bytes", std::string("\0\r\n", 3) + "|", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasNaturalFlashForm(c.stored), c.boardForm);
        for (int k = 1; k <= 9; ++k)
            expectRoundTrip(c.stored, k);
    }
}

TEST(FlashReply, AllShortTextsOfMarkerCharactersRoundTrip) {
    // Every text of up to 7 characters from the characters that the cut looks for.
    const std::string alphabet = "7C>|.";
    for (std::size_t length = 0; length <= 7; ++length) {
        std::vector<std::size_t> digits(length, 0);
        for (;;) {
            std::string text;
            for (const std::size_t d : digits)
                text += alphabet[d];
            expectRoundTrip(text, 7);
            if (testing::Test::HasFailure())
                return;
            std::size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size())
                digits[i++] = 0;
            if (i == length)
                break;
        }
    }
}

TEST(FlashReply, RandomTextsUpToTheLongestRoundTrip) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> lengthOf(0, int(kMaxStoredTextLength));
    std::uniform_int_distribution<int> byteOf(0, 255);
    for (int i = 0; i < 5000 && !testing::Test::HasFailure(); ++i) {
        std::string text(std::size_t(lengthOf(random)), '\0');
        for (char& c : text)
            c = char(byteOf(random));
        expectRoundTrip(text, 1 + i % 9);
    }
}

TEST_F(BoardTest, AnswersEachRequestFamily) {
    struct Case {
        std::string request;
        std::string reply;
    };
    const Case cases[] = {
        {"TC", "Vantrel SIM v1.0|"},
        {"A", "003"},
        {"1", ""},
        {"R1", "R1>  01.03.00.00.00.01.7C 09"},
        {"R5", "R5>  01.06.00.02.13.88.7C 09"},
        {"R8", "7C 06>  01.33.0A"},
        {"TS01.03.00.00.00.01.|", "TS>r: 00 00"}, // link check: status word, drive stopped
        {"TS01.03.00.24.00.01.|", "TS>r: 00 00"}, // read frequency of the stopped drive
        {"TSFF.FF.|", "TS>r: 00 00"},             // not a command of this board
        {"WC01.03.00.00.00.01.|", "OK"},          // the same text again
        // Requests the board does not know are ignored.
        {"R0", ""},
        {"TX", ""},
        {"WZ", ""},
        {"Q", ""},
        {std::string("\xFF\x00\x7C", 3), ""},
    };
    std::chrono::milliseconds at = 0ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(send(c.request, at), c.reply);
        // Anything left waiting for more bytes is given up after a quiet gap.
        at += 100ms;
        EXPECT_EQ(board.poll(kStart + at, std::nullopt), "");
    }
    EXPECT_EQ(board.blinkCount(), 1);
}

TEST_F(BoardTest, CutsRequestsByTheirOwnBytesWhateverTheChunks) {
    // One request in pieces.
    EXPECT_EQ(send("T"), "");
    EXPECT_EQ(send("C", 1ms), "Vantrel SIM v1.0|");
    EXPECT_EQ(send("TS01.03.00", 2ms), "");
    EXPECT_EQ(send(".24.00.01.|", 3ms), "TS>r: 00 00");
    // Several requests in one piece, answered in order.
    EXPECT_EQ(send("R2A1R9", 4ms), "R2>  01.06.00.01.00.01.7C 09003R9>  01.06.00.01.00.08.7C 09");
    EXPECT_EQ(board.blinkCount(), 1);
}

TEST_F(BoardTest, TextWithoutTerminatorEndsAtTheQuietGap) {
    EXPECT_EQ(send("WC01.02"), "");
    EXPECT_EQ(board.poll(kStart + SimulatedBoard::kQuietGap - 1ms, kStart), "");
    EXPECT_EQ(board.poll(kStart + SimulatedBoard::kQuietGap, kStart), "OK");
    EXPECT_EQ(board.storedCommands()[0], "01.02");
    // Bytes that come after a gap do not join the text before it.
    EXPECT_EQ(send("TS", 100ms), "");
    EXPECT_EQ(send("R1", 100ms + SimulatedBoard::kQuietGap), "TS>r: 00 00"
                                                             "7C 05>  01.02");
}

TEST_F(BoardTest, EmptyWriteFollowedAtOnceByTheNextWrite) {
    // An empty edit goes out as the bare prefix and nothing is read after it, so the next
    // write follows right behind it; an answer to it would be read as the next one's.
    EXPECT_EQ(send("WVWB01.06.00.01.00.02.|"), "OK");
    EXPECT_EQ(board.storedCommands()[1], "");
    EXPECT_EQ(board.storedCommands()[2], "01.06.00.01.00.02.|");
    // The same at the end of the set: "WW" right behind an empty "WJ".
    EXPECT_EQ(send("WJ", 10ms), "");
    EXPECT_EQ(send("WW|", 11ms), "O");
    EXPECT_EQ(board.storedCommands()[8], "");
    EXPECT_EQ(board.storedCommands()[1], "|");
    // And the read-back right behind an empty "WW".
    EXPECT_EQ(send("WWR2TC", 20ms), "R2>  7C 03Vantrel SIM v1.0|");
    EXPECT_EQ(board.storedCommands()[1], "");
}

TEST_F(BoardTest, WriteAnswersNoLongerThanTheConfiguratorReads) {
    // After a write the configurator reads as many characters as the text had.
    const std::string tooLong(kMaxStoredTextLength + 1, '0');
    const struct {
        std::string request;
        std::string reply;
    } cases[] = {
        {"WC01.|", "OK"}, {"WC0|", "OK"}, {"WC|", "O"}, {"WC", ""}, {"WC" + tooLong, "ER"},
    };
    std::chrono::milliseconds at = 0ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        std::string reply = send(c.request, at += 100ms);
        reply += board.poll(kStart + at + 50ms, kStart); // a text without "|" ends at the gap
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(BoardTest, WritesStoreEachCommandWhereItsReadFindsIt) {
    struct Case {
        const char* prefix;
        int storedCommand;
    };
    const Case cases[] = {{"WC", 1}, {"WV", 2}, {"WB", 3}, {"WN", 4}, {"WM", 5},
                          {"WF", 6}, {"WG", 7}, {"WH", 8}, {"WJ", 9}};
    std::chrono::milliseconds at = 0ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const char digit = char('0' + c.storedCommand);
        const std::string text = std::string{'0', digit} + ".AB.7C.|";
        EXPECT_EQ(send(std::string(c.prefix) + text, at += 10ms), "OK");
        const std::string read = send(std::string{'R', digit}, at += 10ms);
        EXPECT_EQ(configurator::editTextFromFlashReply(read), text);
    }
    // "WW" closes the set with the forward command once more: it lands in stored command 2.
    EXPECT_EQ(send("WW02.FF.|", at += 10ms), "OK");
    EXPECT_EQ(board.storedCommands()[1], "02.FF.|");
    EXPECT_EQ(board.storedCommands()[2], "03.AB.7C.|");
}

TEST_F(BoardTest, RefusesATextLongerThanItKeeps) {
    const std::string longest(kMaxStoredTextLength, '0');
    EXPECT_EQ(send("WC" + longest + "|"), "ER");
    EXPECT_EQ(board.storedCommands()[0], defaultStoredCommands()[0]);
    EXPECT_EQ(send("WC" + longest.substr(1) + "|", 10ms), "OK");
    EXPECT_EQ(board.storedCommands()[0], longest.substr(1) + "|");
}

TEST_F(BoardTest, RecoversFromAnyBytes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byteOf(0, 255);
    std::uniform_int_distribution<int> sizeOf(1, 64);
    std::chrono::milliseconds at = 0ms;
    for (int chunk = 0; chunk < 2000; ++chunk) {
        std::string bytes(std::size_t(sizeOf(random)), '\0');
        for (char& c : bytes)
            c = char(byteOf(random));
        send(bytes, at += 1ms);
        if (chunk % 50 == 0)
            board.poll(kStart + (at += 30ms), kStart);
    }
    // Whatever the noise left half-received is given up at the quiet gap; then the board
    // answers as before.
    board.poll(kStart + (at += 30ms), kStart);
    EXPECT_EQ(send("TC", at += 30ms), "Vantrel SIM v1.0|");
    EXPECT_EQ(send("A", at += 1ms), "003");
}

namespace {
const std::string kForward = "TS01.06.00.01.00.01.|";
const std::string kBackward = "TS01.06.00.01.00.02.|";
const std::string kStop = "TS01.06.00.01.00.00.|";
const std::string kSetFrequency = "TS01.06.00.02.13.88.|";
const std::string kReadFrequency = "TS01.03.00.24.00.01.|";
const std::string kReadCurrent = "TS01.03.00.27.00.01.|";
const std::string kAlarmReset = "TS01.06.00.01.00.08.|";

// The value the configurator shows for a read reply: the code as a hex number.
long valueOf(const std::string& reply) {
    return configurator::readHex(configurator::replyCode(reply));
}
} // namespace

TEST_F(BoardTest, DriveRunsRampsAndStopsOnTheStoredCommands) {
    EXPECT_EQ(valueOf(send(kForward)), 0x0001); // running, forward, not yet at speed
    // 10 Hz a second: 2.5 s in, the converter is at 25 Hz and still accelerating.
    EXPECT_EQ(valueOf(send(kReadFrequency, 2500ms)), 2500);
    const double accelerating = double(valueOf(send(kReadCurrent, 2500ms))) / 1820.0;
    EXPECT_NEAR(accelerating, board.drive().current(), 1.0 / 1820);
    EXPECT_EQ(valueOf(send(kReadFrequency, 8000ms)), 5000);
    const double running = double(valueOf(send(kReadCurrent, 8000ms))) / 1820.0;
    EXPECT_GT(running, 1.0);
    EXPECT_LT(running, 10.0);                              // within the converter's maximum current
    EXPECT_EQ(valueOf(send(kAlarmReset, 8000ms)), 0x0005); // acknowledged: running, at speed
    EXPECT_EQ(valueOf(send(kStop, 8000ms)), 0x0000);
    EXPECT_EQ(valueOf(send(kReadFrequency, 10000ms)), 3000);
    EXPECT_EQ(valueOf(send(kReadFrequency, 14000ms)), 0);
    EXPECT_EQ(valueOf(send(kReadCurrent, 20000ms)), 0);
}

TEST_F(BoardTest, BackwardShowsTheFrequencyWithoutSign) {
    EXPECT_EQ(valueOf(send(kBackward)), 0x0003);
    EXPECT_EQ(valueOf(send(kReadFrequency, 6000ms)), 5000);
    // Reversing passes through standstill: 5 s down, then up the other way.
    EXPECT_EQ(valueOf(send(kForward, 6000ms)), 0x0001);
    EXPECT_EQ(valueOf(send(kReadFrequency, 10000ms)), 1000);
    EXPECT_EQ(valueOf(send(kReadFrequency, 13000ms)), 2000);
}

TEST_F(BoardTest, SetFrequencyTakesTheSetPointFromTheStoredCommand) {
    // 0x09C4 = 2500 hundredths: 25 Hz.
    EXPECT_EQ(send("WM01.06.00.02.09.C4.|"), "OK");
    EXPECT_EQ(valueOf(send("TS01.06.00.02.09.c4.|", 10ms)), 0x0000); // letters in either case
    send(kForward, 20ms);
    EXPECT_EQ(valueOf(send(kReadFrequency, 6000ms)), 2500);
    // The old set-frequency text is no longer a command of the board: the set point stays.
    EXPECT_EQ(valueOf(send(kSetFrequency, 6010ms)), 0);
    EXPECT_EQ(valueOf(send(kReadFrequency, 9000ms)), 2500);
}
