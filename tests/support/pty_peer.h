#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The far end of a pseudo-terminal, standing in for a board with exact bytes and timing.
// The program under test opens slavePath() as its serial port. Bytes that arrive together
// (ended by a quiet gap) form one request, which the responder may answer. What does not
// fit into the terminal at once (a reply of a megabyte, a flood) waits and goes out as the
// program reads, while requests go on being cut.
class PtyPeer {
public:
    using Clock = std::chrono::steady_clock;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    QString slavePath() const { return m_slavePath; }

    // Answers every request with what the function returns (nothing when it returns empty).
    void setResponder(std::function<QByteArray(const QByteArray& request)> responder,
                      int quietGapMs = 5);
    // Sends bytes now, at once, as far as the terminal takes them; the rest follows.
    void send(const QByteArray& bytes);
    // Floods the line: whenever nothing is waiting to go out, sends what `more` returns.
    void setFlood(std::function<QByteArray()> more);

    QByteArray received() const;
    QByteArrayList requests() const;
    // The time the last byte so far arrived.
    Clock::time_point lastArrival() const;
    // Waits until at least count bytes have arrived; false on time-out.
    bool waitForBytes(int count, int timeoutMs);
    // Waits until at least count requests have been cut; false on time-out.
    bool waitForRequests(int count, int timeoutMs);

    // Closes the far end: to the program the device has gone away.
    void hangUp();

private:
    void run();
    void sendLocked(const QByteArray& bytes);
    void writeOutgoingLocked();

    int m_master = -1;
    QString m_slavePath;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<QByteArray(const QByteArray&)> m_responder;
    std::function<QByteArray()> m_flood;
    QByteArray m_outgoing;
    int m_quietGapMs = 5;
    QByteArray m_received;
    QByteArray m_pending;
    QByteArrayList m_requests;
    Clock::time_point m_lastArrival{};
    bool m_stop = false;
    std::thread m_thread;
};
