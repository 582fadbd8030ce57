/*
 * Checks that the nine stored command texts survive in a file between two runs of the simulated
 * board. The format tests stay in memory and pass texts through formatStoreFile and
 * parseStoreFile; the fixture tests use a real file in a fresh temporary folder. There a board is
 * built from what loadStoreFile returns, takes writes as request bytes, and its file is then read
 * directly or through a second board. Times are passed in by hand, so no test waits.
 */
#include "configurator_reading.h"
#include "plain_file.h"
#include "simulated_board.h"
#include "store_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace boardsim;
using namespace std::chrono_literals;

namespace {

const SimTime kStart{std::chrono::hours(1)};

class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vantrel-sim-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        path = directory + "/board.store";
    }
    // The results go unchecked because some tests never create the file. rmdir removes only an
    // empty folder, so a test that leaves another file there leaves the folder behind too.
    void TearDown() override {
        ::unlink(path.c_str());
        ::rmdir(directory.c_str());
    }

    // A path with no file yet gives a board with the default texts. A load error fails the test
    // but does not stop it.
    SimulatedBoard boardOn(const std::string& storePath) {
        BoardSettings settings;
        settings.storePath = storePath;
        StoreLoadResult loaded = loadStoreFile(storePath);
        EXPECT_EQ(loaded.error, "");
        SimulatedBoard board(settings, loaded.commands, kStart);
        board.connect(kStart);
        return board;
    }

    std::string directory;
    std::string path;
};

} // namespace

TEST(StoreFormat, KeepsEveryByteOfEveryText) {
    StoredCommands commands;
    // Text k gets the 29 bytes from 29k on: k = 3 takes 87 to 115, with the backslash at 92 among
    // them.
    for (std::size_t k = 0; k < commands.size(); ++k) {
        // Between them the nine texts hold every byte value, the escape character included.
        for (int b = int(k) * 29; b < int(k + 1) * 29 && b < 256; ++b)
            commands[k] += char(b);
    }
    // If the backslashes were written unescaped, the first four characters would come back as a
    // single "A".
    commands[8] = "\\x41\\\\|"; // looks like escapes itself
    const std::string file = formatStoreFile(commands);
    // Bytes from 0x80 up fail this check whether char is signed (negative) or unsigned (above
    // 0x7E).
    for (const char c : file)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in the file";
    const StoreLoadResult loaded = parseStoreFile(file);
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.commands, commands);
}

TEST(StoreFormat, ReadsWhatAPersonWouldWrite) {
    const StoreLoadResult loaded = parseStoreFile("# my drive\r\n"
                                                  "\r\n"
                                                  "2=01.06.00.01.00.01.|\r\n"
                                                  "8=01.33.14|\n"
                                                  "9=\n"
                                                  "2=01.06.00.01.00.0A.|");
    ASSERT_EQ(loaded.error, "");
    // Texts the file does not name keep their defaults, while "9=" empties its text. File numbers
    // start at 1, indexes at 0.
    StoredCommands expected = defaultStoredCommands();
    expected[1] = "01.06.00.01.00.0A.|"; // the later line wins
    expected[7] = "01.33.14|";
    expected[8] = "";
    EXPECT_EQ(loaded.commands, expected);
}

TEST(StoreFormat, RefusesLinesItCannotRead) {
    const char* const files[] = {
        "0=01.|\n",                              // no stored command 0
        "10=01.|\n",                             // nor 10
        "1 = 01.|\n",                            // no blanks around "="
        "1:01.|\n",                              // not "k=text"
        "1=\\q\n",                               // unknown escape
        "1=\\x4\n",                              // half an escape
        "1=000000000000000000000000000000000\n", // 33 characters
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        EXPECT_NE(parseStoreFile(file).error, "");
    }
}

TEST_F(StoreFileTest, AWriteIsKeptForTheNextStart) {
    {
        // This board is gone before the restart below, so the second one can know the texts only
        // from the file.
        SimulatedBoard board = boardOn(path);
        // Unchanged texts do not touch the file.
        EXPECT_EQ(board.receive("WC" + defaultStoredCommands()[0], kStart), "OK");
        EXPECT_EQ(::access(path.c_str(), F_OK), -1);
        EXPECT_EQ(board.receive("WG01.03.00.7C.00.01.|", kStart + 10ms), "OK");
        EXPECT_EQ(board.receive("WH", kStart + 20ms), ""); // an empty text, ended by the gap
        // "WH" came without a "|", so the write is complete only once a poll finds the line quiet,
        // here 30 ms later.
        board.poll(kStart + 50ms, kStart);
        EXPECT_EQ(board.storedCommands()[7], "");
    }
    EXPECT_NE(readFile(path).find("7=01.03.00.7C.00.01.|\n"), std::string::npos);
    // No temporary file is left beside it.
    EXPECT_EQ(::access((path + ".tmp-" + std::to_string(::getpid())).c_str(), F_OK), -1);

    SimulatedBoard restarted = boardOn(path);
    StoredCommands expected = defaultStoredCommands();
    expected[6] = "01.03.00.7C.00.01.|";
    expected[7] = "";
    EXPECT_EQ(restarted.storedCommands(), expected);
    EXPECT_EQ(configurator::editTextFromFlashReply(restarted.receive("R7", kStart)),
              "01.03.00.7C.00.01.|");
}

TEST_F(StoreFileTest, AWriteThatCannotBeKeptIsRefused) {
    const std::string unreachable = directory + "/no-such-folder/board.store";
    BoardSettings settings;
    // A missing parent folder makes the write fail for every user, root included, which file
    // permissions would not.
    settings.storePath = unreachable;
    SimulatedBoard board(settings, defaultStoredCommands(), kStart);
    std::string reported;
    board.onError = [&](const std::string& message) { reported = message; };
    EXPECT_EQ(board.receive("WC01.|", kStart), "ER");
    EXPECT_NE(reported.find(unreachable), std::string::npos) << reported;
    // The refused text must not stay in memory either, or the board would answer with something a
    // restart loses.
    EXPECT_EQ(board.storedCommands(), defaultStoredCommands());
}

TEST_F(StoreFileTest, AFileThatIsNotAStoreIsNotTakenForOne) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the load.
    std::ofstream(path) << "[cfg]\nCMD_1=01.|\n";
    const StoreLoadResult loaded = loadStoreFile(path);
    EXPECT_NE(loaded.error.find(path), std::string::npos);
    // A missing file is no error: the board starts with its defaults.
    const StoreLoadResult missing = loadStoreFile(directory + "/missing.store");
    EXPECT_EQ(missing.error, "");
    EXPECT_EQ(missing.commands, defaultStoredCommands());
}
