#include "pty_peer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
    // Raw from the start, so that nothing is echoed or translated before the program under
    // test sets its own line settings.
    const int slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::close(slave);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
}

void PtyPeer::setResponder(std::function<QByteArray(const QByteArray&)> responder, int quietGapMs) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
    m_quietGapMs = quietGapMs;
}

namespace {
void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (errno != EAGAIN && errno != EINTR)
            break;
    }
}
} // namespace

void PtyPeer::send(const QByteArray& bytes) {
    std::lock_guard lock(m_mutex);
    writeAll(m_master, bytes);
}

QByteArray PtyPeer::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

QByteArrayList PtyPeer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

PtyPeer::Clock::time_point PtyPeer::lastArrival() const {
    std::lock_guard lock(m_mutex);
    return m_lastArrival;
}

bool PtyPeer::waitForBytes(int count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= count; });
}

bool PtyPeer::waitForRequests(int count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void PtyPeer::hangUp() {
    std::lock_guard lock(m_mutex);
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PtyPeer::run() {
    for (;;) {
        int fd;
        int gap;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            fd = m_master;
            gap = m_quietGapMs;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, gap);
        char buffer[4096];
        ssize_t n = 0;
        if (ready > 0 && (p.revents & POLLIN))
            n = ::read(fd, buffer, sizeof buffer);

        std::unique_lock lock(m_mutex);
        if (n > 0) {
            m_received.append(buffer, n);
            m_pending.append(buffer, n);
            m_lastArrival = Clock::now();
            m_changed.notify_all();
            continue;
        }
        // No slave side open: the master reports hang-up at once; do not spin on it.
        if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            lock.lock();
        }
        if (!m_pending.isEmpty() &&
            Clock::now() - m_lastArrival >= std::chrono::milliseconds(gap)) {
            const QByteArray request = m_pending;
            m_pending.clear();
            m_requests << request;
            if (m_responder)
                writeAll(m_master, m_responder(request));
            m_changed.notify_all();
        }
    }
}
