// The faults that reading the commands back after a write exists for: a board whose
// write-protect jumper is off, and a write lost on the line.

#include "configurator_reading.h"
#include "simulated_board.h"
#include "store_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace boardsim;
using namespace std::chrono_literals;

namespace {

const SimTime kStart{std::chrono::hours(1)};

// Nine texts unlike the board's defaults.
StoredCommands newTexts() {
    StoredCommands texts;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "0%zu.06.00.0A.00.0%zu.|", k + 1, k + 1);
        texts[k] = text;
    }
    return texts;
}

// What the configurator sees of one write set and the read back that follows it.
struct WriteAndVerify {
    std::vector<std::string> acknowledgements; // one for each of the ten writes
    StoredCommands readBack;                   // the edit texts made of R1 .. R9
};

// The ten writes ("WW" last, with the forward command again), each followed by a read of
// as many characters as its text, then the nine reads of 40 characters.
WriteAndVerify writeThenReadBack(SimulatedBoard& board, const StoredCommands& texts) {
    WriteAndVerify run;
    SimTime at = kStart;
    for (std::size_t w = 0; w < std::size(kWritePrefixes); ++w) {
        const std::string& text = texts[w == 9 ? 1 : w];
        std::string request(kWritePrefixes[w]);
        request += text;
        std::string reply = board.receive(request, at += 100ms);
        reply += board.poll(at += 50ms, kStart); // a request the board never saw stays unanswered
        run.acknowledgements.push_back(reply.substr(0, text.size()));
    }
    for (int k = 1; k <= 9; ++k) {
        const char request[] = {'R', char('0' + k)};
        const std::string reply = board.receive({request, 2}, at += 100ms);
        run.readBack[std::size_t(k - 1)] = configurator::editTextFromFlashReply(reply);
    }
    return run;
}

// The stored commands whose read back differs from what was written, numbered from 1.
std::vector<int> differences(const StoredCommands& written, const StoredCommands& readBack) {
    std::vector<int> numbers;
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (readBack[k] != written[k])
            numbers.push_back(int(k) + 1);
    }
    return numbers;
}

SimulatedBoard boardWith(BoardSettings settings) {
    SimulatedBoard board(std::move(settings), defaultStoredCommands(), kStart);
    board.connect(kStart);
    return board;
}

} // namespace

TEST(WriteFaults, AHealthyBoardKeepsWhatWasWritten) {
    SimulatedBoard board = boardWith({});
    const WriteAndVerify run = writeThenReadBack(board, newTexts());
    EXPECT_EQ(run.acknowledgements, std::vector<std::string>(10, "OK"));
    EXPECT_EQ(run.readBack, newTexts());
}

TEST(WriteFaults, WriteProtectedBoardAcknowledgesEveryWriteAndKeepsItsCommands) {
    char pattern[] = "/tmp/vantrel-sim-protect-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string store = std::string(pattern) + "/board.store";
    ASSERT_EQ(saveStoreFile(store, defaultStoredCommands()), "");
    const auto content = [&] {
        std::ifstream in(store);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string before = content();

    BoardSettings settings;
    settings.writeProtected = true;
    settings.storePath = store;
    SimulatedBoard board = boardWith(settings);
    const WriteAndVerify run = writeThenReadBack(board, newTexts());
    // Nothing in the answers tells; only the read back does.
    EXPECT_EQ(run.acknowledgements, std::vector<std::string>(10, "OK"));
    EXPECT_EQ(run.readBack, defaultStoredCommands());
    EXPECT_EQ(differences(newTexts(), run.readBack), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(content(), before);
    ::unlink(store.c_str());
    ::rmdir(pattern);
}

// Each write lost in turn: that one goes unanswered and its command keeps the old text;
// only the forward command, written twice, survives the loss of one of its writes.
TEST(WriteFaults, ALostWriteLeavesItsCommandAsItWas) {
    for (std::size_t w = 0; w < std::size(kWritePrefixes); ++w) {
        const std::string prefix(kWritePrefixes[w]);
        SCOPED_TRACE(prefix);
        BoardSettings settings;
        settings.dropWrite = prefix;
        SimulatedBoard board = boardWith(settings);
        const WriteAndVerify run = writeThenReadBack(board, newTexts());

        std::vector<std::string> acknowledgements(10, "OK");
        acknowledgements[w] = "";
        EXPECT_EQ(run.acknowledgements, acknowledgements);
        const int command = w == 9 ? 2 : int(w) + 1;
        EXPECT_EQ(differences(newTexts(), run.readBack),
                  command == 2 ? std::vector<int>{} : std::vector<int>{command});
        if (command != 2) {
            EXPECT_EQ(run.readBack[std::size_t(command - 1)],
                      defaultStoredCommands()[std::size_t(command - 1)]);
        }
    }
}

TEST(WriteFaults, OnlyTheFirstOfThatWriteIsLost) {
    BoardSettings settings;
    settings.dropWrite = "WF";
    SimulatedBoard board = boardWith(settings);
    EXPECT_EQ(board.receive("WF06.|", kStart), "");
    EXPECT_EQ(board.storedCommands()[5], defaultStoredCommands()[5]);
    // Writing it again goes through, as a second try over a noisy line would.
    EXPECT_EQ(board.receive("WF06.|", kStart + 100ms), "OK");
    EXPECT_EQ(board.storedCommands()[5], "06.|");
}
