#include "pty_server.h"

#include "line_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace boardsim {

namespace {

// While nobody holds the far side, the terminal reports hang-up at once on every poll, so
// the board waits for the open of the far side (OpenWatch), and looks again this often
// should it miss one.
constexpr milliseconds kHangUpRecheck{20};

// While the line settings are watched (--verbose, --line-log), the board looks at them this
// often, besides every time it wakes for something else.
constexpr milliseconds kLineSettingsRecheck{10};

// The frames a stream may put on the line in one turn of the loop, between its reads and
// writes of the terminal.
constexpr int kMostFramesAtOnce = 64;

// When the board's transmitter fell idle, as the board sees it: a line whose characters the
// terminal has not all taken yet is still busy.
std::optional<SimTime> lineFree(const LineToPc& toPc, const std::string& unsent) {
    return unsent.empty() ? toPc.idleSince() : std::nullopt;
}

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

timespec toTimespec(std::chrono::nanoseconds duration) {
    const auto clamped = std::max(duration, std::chrono::nanoseconds::zero());
    timespec ts{};
    ts.tv_sec = time_t(clamped.count() / 1'000'000'000);
    ts.tv_nsec = long(clamped.count() % 1'000'000'000);
    return ts;
}

void sleepFor(milliseconds duration, const sigset_t& waitMask) {
    const timespec ts = toTimespec(duration);
    ::ppoll(nullptr, 0, &ts, &waitMask);
}

// Wakes the board when a program opens the far side of the terminal, so that it answers the
// first request at once rather than at its next look (the system tells of opens through
// inotify, also on /dev/pts). Without inotify the board only looks every kHangUpRecheck.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& slavePath)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, slavePath.c_str(), IN_OPEN) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Waits until the far side is opened (or was, since the last wait: the board's own opens
    // count too, and cost one more look), at most the recheck time.
    void wait(const sigset_t& waitMask) {
        if (m_fd < 0) {
            sleepFor(kHangUpRecheck, waitMask);
            return;
        }
        pollfd p{m_fd, POLLIN, 0};
        const timespec ts = toTimespec(kHangUpRecheck);
        if (::ppoll(&p, 1, &ts, &waitMask) > 0) {
            char events[4096];
            while (::read(m_fd, events, sizeof events) > 0) {
            }
        }
    }

private:
    int m_fd;
};

// Everything the terminal holds now, read without waiting.
std::string takeInput(int fd) {
    std::string input;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // EAGAIN: all taken; EIO: the far side is closed and nothing is left
        input.append(buffer, std::size_t(n));
    }
    return input;
}

void traceInput(std::FILE* trace, const std::string& input) {
    if (trace && !input.empty()) {
        std::fwrite(input.data(), 1, input.size(), trace);
        std::fflush(trace);
    }
}

// What the board sent and the program that closed the port never read stays in the
// terminal and would greet the next program that opens it (ahead of its reply to "TC").
// The slave side keeps its input across closes, and only a flush from that side clears it.
void dropUnreadOutput(int master, const std::string& slavePath) {
    ::tcflush(master, TCOFLUSH);
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
        ::tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}

// Records the terminal's line settings whenever they differ from the last ones recorded.
class LineWatch {
public:
    LineWatch(int fd, const ServeOptions& options) : m_fd(fd), m_options(options) {}

    bool active() const { return m_options.verbose || m_options.lineLog; }

    void check() {
        if (!active())
            return;
        const std::optional<LineSettings> settings = readLineSettings(m_fd);
        if (!settings || settings == m_last)
            return;
        m_last = settings;
        const std::string text = describeLineSettings(*settings);
        if (m_options.verbose)
            std::fprintf(stderr, "board: line %s\n", text.c_str());
        if (m_options.lineLog) {
            std::fprintf(m_options.lineLog, "%s\n", text.c_str());
            std::fflush(m_options.lineLog);
        }
    }

private:
    int m_fd;
    const ServeOptions& m_options;
    std::optional<LineSettings> m_last;
};

} // namespace

std::string defaultAnnounceDirectory() {
    if (const char* chosen = std::getenv(kBoardDirectoryVariable); chosen && *chosen)
        return chosen;
    return "/tmp/vantrel-board-sim-" + std::to_string(::getuid());
}

std::string announceLinkName(long pid) {
    return "vantrel-simulated-board-" + std::to_string(pid);
}

PseudoTerminal::~PseudoTerminal() {
    if (m_master >= 0)
        ::close(m_master);
}

std::string PseudoTerminal::open() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return systemError("cannot open a pseudo-terminal");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return systemError("cannot unlock the pseudo-terminal");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return systemError("cannot name the pseudo-terminal");
    m_slavePath = name;

    // Raw from the start: a program that opens the port before setting its own line settings
    // must see the board's bytes as they are, with no echo and no line editing. The settings
    // stay with the terminal after this open ends.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return systemError("cannot open " + m_slavePath);
    termios tio{};
    bool raw = ::tcgetattr(slave, &tio) == 0;
    if (raw) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        raw = ::tcsetattr(slave, TCSANOW, &tio) == 0;
    }
    std::string rawError = raw ? std::string() : systemError("cannot set " + m_slavePath + " raw");
    ::close(slave);
    if (!rawError.empty())
        return rawError;
    if (::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
        return systemError("cannot set the pseudo-terminal non-blocking");
    return {};
}

std::string TerminalLink::create(const std::string& path, const std::string& target) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return path + " exists and is not a link";
    // Made beside it under a name of its own, then renamed over it: whoever opens the name
    // meanwhile finds the old link or the new one, never none.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string fresh = folder + ".vantrel-board-link-" + std::to_string(::getpid());
    ::unlink(fresh.c_str()); // left by an earlier board that had this process number
    if (::symlink(target.c_str(), fresh.c_str()) != 0)
        return systemError("cannot create a link beside " + path);
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        std::string error = systemError("cannot create " + path);
        ::unlink(fresh.c_str());
        return error;
    }
    m_path = path;
    m_target = target;
    return {};
}

void TerminalLink::remove() {
    if (m_path.empty())
        return;
    // Only the link this board made: someone may have put something else there meanwhile.
    char target[512];
    const ssize_t n = ::readlink(m_path.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, std::size_t(n)) == m_target)
        ::unlink(m_path.c_str());
    m_path.clear();
}

std::string announce(TerminalLink& link, const std::string& directory, const std::string& target) {
    // The folder lies in /tmp by default: use it only when it is this user's own, so that
    // nobody else can put a link to another device into the configurator's port list.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return systemError("cannot create " + directory);
    struct stat st {};
    if (::lstat(directory.c_str(), &st) != 0)
        return systemError("cannot look at " + directory);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return directory + " is not a folder of this user's that only this user can write";
    return link.create(directory + "/" + announceLinkName(long(::getpid())), target);
}

void serve(PseudoTerminal& terminal, SimulatedBoard& board, LineToPc& toPc,
           const ServeOptions& options, const sigset_t& waitMask,
           const volatile std::sig_atomic_t& stopRequested) {
    const int fd = terminal.masterFd();
    std::string unsent; // due characters the terminal has not taken yet
    bool connected = false;
    LineWatch lineWatch(fd, options);
    lineWatch.check();
    OpenWatch openWatch(terminal.slavePath());

    while (!stopRequested) {
        SimTime now = SimClock::now();
        timespec ts{};
        const timespec* timeout = &ts; // not connected: only look, the sleep comes below
        if (connected) {
            std::optional<SimTime> wakeup = board.nextWakeup(lineFree(toPc, unsent));
            if (const auto due = toPc.nextDue())
                wakeup = wakeup ? std::min(*wakeup, *due) : *due;
            if (lineWatch.active()) {
                const SimTime look = now + kLineSettingsRecheck;
                wakeup = wakeup ? std::min(*wakeup, look) : look;
            }
            if (wakeup)
                ts = toTimespec(*wakeup - now);
            else
                timeout = nullptr;
        }
        pollfd p{fd, short(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
        const int ready = ::ppoll(&p, 1, timeout, &waitMask);
        if (ready < 0) {
            if (errno != EINTR)
                sleepFor(kHangUpRecheck, waitMask); // never spin on an unexpected failure
            continue;
        }
        now = SimClock::now();
        // Before a close is handled: a program's last settings come before its close.
        lineWatch.check();

        if (p.revents & (POLLHUP | POLLERR)) {
            // What a program wrote before it let go of the line reached the board on a real
            // line: the board acts on it (a link check, a last write), though nobody is there
            // for the reply. This happens only at the close itself, or for a program that came
            // and went between two looks: a read on a later look could take the first request
            // of the next program, which may open the terminal at any moment.
            if (p.revents & POLLIN) {
                const std::string last = takeInput(fd);
                traceInput(options.trace, last);
                if (!connected && !last.empty()) {
                    connected = true;
                    board.connect(now);
                    if (options.verbose)
                        std::fprintf(stderr, "board: port opened\n");
                }
                if (connected)
                    board.receive(last, now);
            }
            if (connected) {
                connected = false;
                board.disconnect();
                toPc.clear();
                unsent.clear();
                dropUnreadOutput(fd, terminal.slavePath());
                if (options.verbose)
                    std::fprintf(stderr, "board: port closed\n");
            }
            openWatch.wait(waitMask);
            continue;
        }
        if (!connected) {
            connected = true;
            board.connect(now);
            if (options.verbose)
                std::fprintf(stderr, "board: port opened\n");
        }

        if (p.revents & POLLIN) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break; // EAGAIN: all taken; EIO: the close shows as hang-up next time
                traceInput(options.trace, std::string(buffer, std::size_t(n)));
                const std::string replies =
                    board.receive(std::string_view(buffer, std::size_t(n)), now);
                toPc.send(replies, now, toPc.replyStart(std::size_t(n), now), board.lastWorkTime());
            }
        }
        // A stream's frames that fell due while the board was held up all go now, one
        // after the other as the line carried them, a bounded number each time round.
        unsent += toPc.take(now);
        for (int frames = 0; frames < kMostFramesAtOnce; ++frames) {
            const std::string out = board.poll(now, lineFree(toPc, unsent));
            if (out.empty())
                break;
            if (const std::optional<SimTime> start = board.scheduledStart())
                toPc.sendOnSchedule(out, *start);
            else
                toPc.send(out, now, now, board.lastWorkTime());
            unsent += toPc.take(now);
        }
        if (!unsent.empty()) {
            const ssize_t n = ::write(fd, unsent.data(), unsent.size());
            if (n > 0)
                unsent.erase(0, std::size_t(n));
        }
    }
}

} // namespace boardsim
