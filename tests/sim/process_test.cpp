// The simulated board as the configurator meets it: the real executable, its announce link
// and its pseudo-terminal, opened raw like a serial port.

#include "line_noise.h"
#include "plain_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
    // environment: "NAME=value" entries in place of the test's own of those names.
    explicit SimProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {}) {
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
        std::vector<std::string> variables = environment;
        for (char** v = environ; *v; ++v) {
            const std::string variable = *v;
            const std::string name = variable.substr(0, variable.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                             [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
                variables.push_back(variable);
        }
        std::vector<char*> envp;
        envp.reserve(variables.size() + 1);
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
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

// Reads until count bytes have come or the time is up, with reads as large as what waits;
// the size of each read.
std::vector<std::size_t> readSizes(int fd, std::size_t count,
                                   std::chrono::milliseconds timeout = 5s) {
    std::vector<std::size_t> sizes;
    std::size_t total = 0;
    const auto deadline = Clock::now() + timeout;
    while (total < count && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sizes.push_back(std::size_t(n));
            total += std::size_t(n);
        }
    }
    return sizes;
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
        std::vector<std::string> environment = {};
    };
    const Case cases[] = {
        {{"--telemetry-ms", "soon"}, 2},
        {{"--no-link", "--store", store}, 1}, // not a store file: left as it is
        {{"--link-dir", openLinks}, 1},       // anyone could put links there
        {{"--telemetry-ms", "0"}, 1, {"VANTREL_BOARD_DIR=" + openLinks}},
        {{"--telemetry-ms", "0"}, 1, {"VANTREL_BOARD_DIR=boards"}}, // relative to what?
        {{"--no-link", "--link", store}, 1},                        // a file, not a link
        {{"--no-link", "--line-log", directory + "/missing/log"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + (c.environment.empty() ? "" : " " + c.environment[0]));
        SimProcess sim(c.arguments, c.environment);
        EXPECT_EQ(sim.firstLine(), "");
        EXPECT_EQ(sim.wait(), c.exitCode);
    }
    EXPECT_EQ(readFile(store), storeContent);
    EXPECT_EQ(::rmdir(openLinks.c_str()), 0); // still empty
    struct stat st {};
    EXPECT_EQ(::lstat((directory + "/boards").c_str(), &st), -1);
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

// Each test run keeps its boards to itself: a board started with $VANTREL_BOARD_DIR
// announces itself there, and nowhere else.
TEST_F(SimProcessTest, AnnouncesWhereTheEnvironmentSays) {
    const std::string boards = directory + "/boards";
    SimProcess sim({"--no-pacing"}, {"VANTREL_BOARD_DIR=" + boards});
    const std::string slave = sim.firstLine();
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
    const std::string name = "vantrel-simulated-board-" + std::to_string(sim.pid());
    char target[256] = {};
    ASSERT_GT(::readlink((boards + "/" + name).c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), slave);
    const std::string shared = "/tmp/vantrel-board-sim-" + std::to_string(::getuid()) + "/" + name;
    struct stat st {};
    EXPECT_EQ(::lstat(shared.c_str(), &st), -1);
    EXPECT_EQ(sim.stop(SIGTERM), 0);
    EXPECT_EQ(::lstat((boards + "/" + name).c_str(), &st), -1);
}

// The adapter's two rules on a real terminal, checked by the grouping of the reads and by
// lower bounds of time, which a busy machine cannot break.
TEST_F(SimProcessTest, DeliversInBurstsAsAUsbAdapter) {
    {
        SCOPED_TRACE("a full packet goes at once, the rest waits for the timer");
        // 100 characters in packets of 16; the timer (10 s) never runs out during the test.
        SimProcess sim({"--no-link", "--usb-latency-ms", "10000", "--usb-packet", "16",
                        "--firmware", std::string(99, 'V')});
        const int fd = openRaw(sim.firstLine());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "TC", 2), 2);
        const std::vector<std::size_t> sizes = readSizes(fd, 96);
        std::size_t total = 0;
        for (const std::size_t size : sizes) {
            total += size;
            EXPECT_EQ(total % 16, 0u) << "a read ended inside a packet at " << total;
        }
        EXPECT_EQ(total, 96u);
        EXPECT_EQ(readDuring(fd, 300ms), ""); // the last 4 are held
        ::close(fd);
        EXPECT_EQ(sim.stop(SIGTERM), 0);
    }
    {
        SCOPED_TRACE("a short reply waits for the timer");
        SimProcess sim({"--no-link", "--usb-latency-ms", "300", "--telemetry-ms", "0"});
        const int fd = openRaw(sim.firstLine());
        ASSERT_GE(fd, 0);
        const auto sent = Clock::now();
        ASSERT_EQ(::write(fd, "A", 1), 1);
        EXPECT_EQ(readSizes(fd, 3), std::vector<std::size_t>{3});
        EXPECT_GE(Clock::now() - sent, 300ms);
        ::close(fd);
        EXPECT_EQ(sim.stop(SIGTERM), 0);
    }
}

// A slower board and its Flash writes, measured from the request: lower bounds only.
TEST_F(SimProcessTest, ReactsAndWritesFlashInItsOwnTime) {
    SimProcess sim({"--no-link", "--no-pacing", "--telemetry-ms", "0", "--react-ms", "100",
                    "--flash-write-ms", "200"});
    const int fd = openRaw(sim.firstLine());
    ASSERT_GE(fd, 0);
    struct Step {
        const char* request;
        const char* reply;
        std::chrono::milliseconds earliest;
    };
    const Step steps[] = {
        {"A", "003", 100ms},
        {"WC01.02.03.|", "OK", 300ms},
        {"R1", "R1>  01.02.03.7C 06", 100ms},
    };
    for (const Step& step : steps) {
        const auto sent = Clock::now();
        EXPECT_EQ(exchange(fd, step.request, std::strlen(step.reply)), step.reply);
        EXPECT_GE(Clock::now() - sent, step.earliest) << step.request;
    }
    ::close(fd);
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// Noise from a seed is the same on every run: the replies come exactly as the board's noise
// with that seed makes them.
TEST_F(SimProcessTest, NoiseRepeatsWithItsSeed) {
    const std::string firmware(99, 'V');
    SimProcess sim({"--no-link", "--no-pacing", "--telemetry-ms", "0", "--noise", "0.2", "--seed",
                    "11", "--firmware", firmware});
    const int fd = openRaw(sim.firstLine());
    ASSERT_GE(fd, 0);
    boardsim::LineNoise noise(0.2, 11);
    const std::string version = noise.apply(firmware + "|");
    ASSERT_NE(version, firmware + "|");
    EXPECT_EQ(exchange(fd, "TC", version.size()), version);
    const std::string address = noise.apply("003");
    EXPECT_EQ(exchange(fd, "A", address.size()) + readDuring(fd, 100ms), address);
    ::close(fd);
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// What a program sets on its side of the terminal (as ser2net does for a client over
// RFC 2217) shows in the line log, one line a change.
TEST_F(SimProcessTest, RecordsTheLineSettingsTheFarSideSets) {
    const std::string log = directory + "/line";
    SimProcess sim({"--no-link", "--telemetry-ms", "0", "--line-log", log});
    const int fd = openRaw(sim.firstLine()); // raw at 9600, as the board made it: no change
    ASSERT_GE(fd, 0);
    const auto logSays = [&](const std::string& expected) {
        const auto deadline = Clock::now() + 5s;
        while (readFile(log) != expected && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return readFile(log);
    };
    EXPECT_EQ(logSays("9600 8N1 none\n"), "9600 8N1 none\n");

    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::cfsetspeed(&tio, B19200);
    tio.c_cflag |= CSTOPB | CRTSCTS;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    std::string expected = "9600 8N1 none\n19200 8N2 rtscts\n";
    EXPECT_EQ(logSays(expected), expected);

    ::cfsetspeed(&tio, B115200);
    tio.c_cflag &= ~tcflag_t(CSTOPB | CRTSCTS);
    tio.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    expected += "115200 8N1 xonxoff\n";
    EXPECT_EQ(logSays(expected), expected);
    EXPECT_EQ(exchange(fd, "A", 3), "003"); // and it goes on serving
    ::close(fd);
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// A name that outlives the board, as an adapter's name under /dev/serial/by-id outlives its
// unplugging: the next board on the name takes it over, whatever the last one left there.
TEST_F(SimProcessTest, KeepsItsNameForTheNextBoard) {
    const std::string name = directory + "/ttyVantrel";
    const auto addressThrough = [&](const std::string& port) {
        const int fd = openRaw(port);
        if (fd < 0)
            return std::string("cannot open ") + port;
        std::string address = exchange(fd, "A", 3);
        ::close(fd);
        return address;
    };
    const auto target = [&] {
        char text[256] = {};
        return ::readlink(name.c_str(), text, sizeof text - 1) > 0 ? std::string(text) : "";
    };
    ASSERT_EQ(::symlink("/dev/pts/no-such-terminal", name.c_str()), 0); // left by a dead board
    const std::vector<std::string> options{"--no-link", "--no-pacing", "--telemetry-ms", "0",
                                           "--link",    name,          "--address"};
    auto withAddress = [&](const char* address) {
        std::vector<std::string> all = options;
        all.emplace_back(address);
        return all;
    };

    SimProcess first(withAddress("001"));
    EXPECT_EQ(target(), first.firstLine());
    EXPECT_EQ(addressThrough(name), "001");
    // Killed, it cannot take its link along; the next board replaces it.
    first.stop(SIGKILL);
    SimProcess second(withAddress("002"));
    EXPECT_EQ(target(), second.firstLine());
    EXPECT_EQ(addressThrough(name), "002");
    // A board started on a name in use takes it over; the one before leaves it alone.
    SimProcess third(withAddress("003"));
    EXPECT_EQ(target(), third.firstLine());
    EXPECT_EQ(second.stop(SIGTERM), 0);
    EXPECT_EQ(addressThrough(name), "003");
    // Stopped, the board takes its name along, as an unplugged adapter does.
    EXPECT_EQ(third.stop(SIGTERM), 0);
    struct stat st {};
    EXPECT_EQ(::lstat(name.c_str(), &st), -1);
}
