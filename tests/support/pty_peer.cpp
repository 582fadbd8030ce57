/*
 * Plays a serial device on the master side of a pseudo-terminal, with one background thread that
 * reads what the program under test writes and sends the replies. Arriving bytes go both into a
 * full record and into a pending buffer; once the line has been quiet for the gap, the pending
 * bytes become one request, and the responder's answer joins the outgoing buffer. One mutex guards
 * the buffers, the callbacks and the request list, and a condition variable wakes the waiting
 * calls.
 */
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
    // A program the test starts must not hold the far end too: closing it would then not
    // hang the line up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // Started last, because run() uses the descriptor from its first pass.
    m_thread = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // run() looks at m_stop once per pass, so the join may last as long as one poll. It comes
    // before the close because the thread still uses the descriptor.
    m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
}

// The responder runs on the background thread with m_mutex held: calling send(), received() or
// another locking method from it would deadlock. Leaving out the gap sets it back to 5 ms.
void PtyPeer::setResponder(std::function<QByteArray(const QByteArray&)> responder, int quietGapMs) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
    m_quietGapMs = quietGapMs;
}

void PtyPeer::send(const QByteArray& bytes) {
    std::lock_guard lock(m_mutex);
    sendLocked(bytes);
}

void PtyPeer::setFlood(std::function<QByteArray()> more) {
    std::lock_guard lock(m_mutex);
    m_flood = std::move(more);
}

void PtyPeer::sendLocked(const QByteArray& bytes) {
    m_outgoing += bytes;
    writeOutgoingLocked();
}

// Writes what the terminal takes now, without blocking. With no program on the far side the
// terminal takes nothing (EIO): what waits is then dropped, as on a line with no one on it.
void PtyPeer::writeOutgoingLocked() {
    while (m_master >= 0 && !m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outgoing.constData(), size_t(m_outgoing.size()));
        if (n > 0) {
            m_outgoing.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN keeps the rest in m_outgoing; run() then polls for POLLOUT to go on with it.
            if (n < 0 && errno != EAGAIN)
                m_outgoing.clear();
            break;
        }
    }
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

// Counts from the start of the object, not from this call: with 10 bytes already received, waiting
// for 10 returns true at once.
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
        bool sending;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            fd = m_master;
            gap = m_quietGapMs;
            // Asked only when the buffer is empty, so flood data does not pile up behind a slow
            // reader. This callback runs under the lock too.
            if (m_outgoing.isEmpty() && m_flood)
                m_outgoing = m_flood();
            sending = !m_outgoing.isEmpty();
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, gap);
        char buffer[4096];
        ssize_t n = 0;
        if (ready > 0 && (p.revents & POLLIN))
            n = ::read(fd, buffer, sizeof buffer);

        std::unique_lock lock(m_mutex);
        if (ready > 0 && (p.revents & POLLOUT))
            writeOutgoingLocked();
        if (n > 0) {
            m_received.append(buffer, n);
            m_pending.append(buffer, n);
            m_lastArrival = Clock::now();
            m_changed.notify_all();
            continue;
        }
        // No slave side open: the master reports hang-up at once; do not spin on it.
        if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            m_outgoing.clear();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            lock.lock();
        }
        // With a gap of 5 ms, bytes at 0 ms and 3 ms form one request, cut at 8 ms at the
        // earliest. The clock decides, not poll's time-out, because POLLOUT can end a poll early.
        if (!m_pending.isEmpty() &&
            Clock::now() - m_lastArrival >= std::chrono::milliseconds(gap)) {
            const QByteArray request = m_pending;
            m_pending.clear();
            m_requests << request;
            if (m_responder)
                sendLocked(m_responder(request));
            m_changed.notify_all();
        }
    }
}
