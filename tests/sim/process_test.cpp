// The simulated board as the configurator meets it: the real executable, its announce link
// and its pseudo-terminal, opened raw like a serial port.

#include "plain_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& arguments) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::vector<std::string> all{VANTREL_BOARD_SIM_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_stdout = fds[0];
    }
    ~SimProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            ::close(m_stdout);
    }

    pid_t pid() const { return m_pid; }

    // The first line of standard output, without its line end; empty if the process ends
    // or stays silent.
    std::string firstLine(std::chrono::milliseconds timeout = 5s) {
        std::string line;
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            pollfd p{m_stdout, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (::poll(&p, 1, int(std::max(left.count(), 0L))) <= 0)
                break;
            char c;
            if (::read(m_stdout, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // Sends the signal and returns the exit status the process ends with.
    int stop(int signal) {
        ::kill(m_pid, signal);
        return wait();
    }
    int wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Processor time used so far, in clock ticks.
    long cpuTicks() const {
        const std::string content = readFile("/proc/" + std::to_string(m_pid) + "/stat");
        std::istringstream fields(content.substr(content.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                user = std::stol(field);
            if (i == 15) {
                system = std::stol(field);
                break;
            }
        }
        return user + system;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

int openRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until count bytes have come or the time is up.
std::string readBytes(int fd, std::size_t count, std::chrono::milliseconds timeout = 3s) {
    std::string bytes;
    const auto deadline = Clock::now() + timeout;
    while (bytes.size() < count && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 10};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n > 0)
                bytes.append(buffer, std::size_t(n));
        }
    }
    return bytes;
}

// Everything that comes within the time.
std::string readDuring(int fd, std::chrono::milliseconds time) {
    return readBytes(fd, std::size_t(-1), time);
}

std::string exchange(int fd, const std::string& request, std::size_t replySize) {
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    return readBytes(fd, replySize);
}

class SimProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vantrel-sim-process-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + directory + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string directory;
};

} // namespace

TEST_F(SimProcessTest, ServesTheConfiguratorsRequestsOnItsTerminal) {
    const std::string links = directory + "/links";
    const std::string store = directory + "/board.store";
    const std::string trace = directory + "/received";
    SimProcess sim({"--no-pacing", "--link-dir", links, "--store", store, "--trace", trace});
    ASSERT_GT(sim.pid(), 0);
    const std::string slave = sim.firstLine();
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;

    // Announced where the port settings dialog looks, in a folder of this user's alone.
    const std::string link = links + "/vantrel-simulated-board-" + std::to_string(sim.pid());
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), slave);
    struct stat st {};
    ASSERT_EQ(::stat(links.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    int fd = openRaw(link);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "TC", 17), "Vantrel SIM v1.0|");
    EXPECT_EQ(readDuring(fd, 200ms), ""); // nothing after the "|"
    EXPECT_EQ(exchange(fd, "R1", 28), "R1>  01.03.00.00.00.01.7C 09");
    EXPECT_EQ(exchange(fd, "WC01.02.03.|", 2), "OK");
    EXPECT_EQ(exchange(fd, "R1", 19), "R1>  01.02.03.7C 06");
    EXPECT_NE(readFile(store).find("\n1=01.02.03.|\n"), std::string::npos);
    EXPECT_EQ(exchange(fd, "A", 3), "003");
    ::close(fd);
    // Every byte the board took off the line, in order.
    EXPECT_EQ(readFile(trace), "TCR1WC01.02.03.|R1A");

    // Nobody holds the terminal now: the board waits without eating a processor.
    std::this_thread::sleep_for(100ms);
    const long ticksBefore = sim.cpuTicks();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(sim.cpuTicks() - ticksBefore, ::sysconf(_SC_CLK_TCK) / 5);

    // Opened again: nothing left over from before, and telemetry after the first request.
    fd = openRaw(slave);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "A", 3), "003");
    const std::string telemetry = readDuring(fd, 1200ms);
    ASSERT_GE(telemetry.size(), 8u);
    ASSERT_EQ(telemetry.size() % 4, 0u) << telemetry;
    for (std::size_t i = 0; i < telemetry.size(); i += 4)
        EXPECT_TRUE(telemetry[i] == 'H' || telemetry.substr(i, 4) == "E01!") << telemetry;
    // Closed with frames unread: the next program to open the port does not get them.
    std::this_thread::sleep_for(500ms);
    ::close(fd);
    std::this_thread::sleep_for(100ms);
    fd = openRaw(slave);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "A", 3), "003");
    ::close(fd);

    EXPECT_EQ(sim.stop(SIGTERM), 0);
    EXPECT_EQ(::lstat(link.c_str(), &st), -1);
}

TEST_F(SimProcessTest, SendsAtTheLinesPace) {
    // "TC" answered with 100 characters: about 104 ms at 9600 baud.
    SimProcess sim({"--no-link", "--firmware", std::string(99, 'V')});
    const std::string slave = sim.firstLine();
    const int fd = openRaw(slave);
    ASSERT_GE(fd, 0);
    const auto start = Clock::now();
    ASSERT_EQ(::write(fd, "TC", 2), 2);
    const std::string first = readBytes(fd, 1);
    const auto firstArrived = Clock::now();
    const std::string reply = first + readBytes(fd, 99);
    const auto took = Clock::now() - start;
    ::close(fd);
    EXPECT_EQ(reply, std::string(99, 'V') + "|");
    // Not before "TC" itself would have come in over the line (2.08 ms): a reply that is
    // already arriving when the configurator starts its read is cut short by that read.
    EXPECT_GE(firstArrived - start, 2ms);
    EXPECT_GE(took, 80ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(sim.stop(SIGINT), 0);
}

TEST_F(SimProcessTest, RefusesToStartOnWhatItCannotTrust) {
    const std::string store = directory + "/cfg.ini";
    const std::string storeContent = "[cfg]\nCMD_1=01.|\n";
    std::ofstream(store) << storeContent;
    const std::string openLinks = directory + "/open";
    ASSERT_EQ(::mkdir(openLinks.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(openLinks.c_str(), 0777), 0);

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"--telemetry-ms", "soon"}, 2},
        {{"--no-link", "--store", store}, 1}, // not a store file: left as it is
        {{"--link-dir", openLinks}, 1},       // anyone could put links there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        SimProcess sim(c.arguments);
        EXPECT_EQ(sim.firstLine(), "");
        EXPECT_EQ(sim.wait(), c.exitCode);
    }
    EXPECT_EQ(readFile(store), storeContent);
    EXPECT_EQ(::rmdir(openLinks.c_str()), 0); // still empty
}

TEST_F(SimProcessTest, PrintsItsVersion) {
    SimProcess sim({"--version"});
    EXPECT_EQ(sim.firstLine(), std::string("vantrel-board-sim ") + VANTREL_VERSION);
    EXPECT_EQ(sim.wait(), 0);
}

// A streaming board fills the line from the moment the port is opened, answers between two
// frames and goes on; waiting for its line it leaves the processor alone.
TEST_F(SimProcessTest, StreamsFramesBackToBack) {
    struct Case {
        std::vector<std::string> arguments;
        std::size_t fewestIn500ms;
        std::size_t mostIn500ms;
    };
    const Case cases[] = {
        // 9600 baud: 480 characters in 500 ms.
        {{"--no-link", "--stream"}, 400, 500},
        // A frame every millisecond, unpaced: 2000 characters in 500 ms.
        {{"--no-link", "--stream-ms", "1", "--no-pacing"}, 1000, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        SimProcess sim(c.arguments);
        const int fd = openRaw(sim.firstLine());
        ASSERT_GE(fd, 0);
        const long ticksBefore = sim.cpuTicks();
        std::string stream = readDuring(fd, 500ms);
        EXPECT_GE(stream.size(), c.fewestIn500ms);
        EXPECT_LE(stream.size(), c.mostIn500ms);
        EXPECT_LT(sim.cpuTicks() - ticksBefore, ::sysconf(_SC_CLK_TCK) / 5);

        ASSERT_EQ(::write(fd, "A", 1), 1);
        stream += readDuring(fd, 200ms);
        ::close(fd);
        const std::size_t reply = stream.find("003");
        ASSERT_NE(reply, std::string::npos);
        // Whole frames before and after the reply, and the frames went on after it.
        for (const std::string_view part : {std::string_view(stream).substr(0, reply),
                                            std::string_view(stream).substr(reply + 3)}) {
            for (std::size_t i = 0; i + 4 <= part.size(); i += 4)
                ASSERT_TRUE(part[i] == 'H' || part.substr(i, 4) == "E01!") << i;
        }
        EXPECT_GE(stream.size() - reply - 3, c.fewestIn500ms / 5);
        EXPECT_EQ(sim.stop(SIGTERM), 0);
    }
}
