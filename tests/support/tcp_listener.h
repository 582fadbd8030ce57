#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

// A far end on 127.0.0.1 of exact behaviour, for what a port server never does on purpose:
// a host that does not answer, a connection dropped in the middle of a reply.
class TcpListener {
public:
    // Listens at once; the system queues one connection that nobody accepts.
    TcpListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~TcpListener() {
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_queued)
            ::close(fd);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    quint16 port() const { return m_port; }

    // Fills the queue of connections not yet accepted: the system then answers no further
    // connection request, as a host that is off or behind a firewall that drops them.
    bool fillQueue() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        m_queued.push_back(fd);
        return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // In a thread of its own: accepts one connection, reads `count` bytes, sends `reply`
    // and closes the connection.
    void answerOnceThenClose(int count, const QByteArray& reply) {
        m_thread = std::thread([this, count, reply] {
            const int connection = ::accept(m_fd, nullptr, nullptr);
            if (connection < 0)
                return;
            char byte = 0;
            for (int got = 0; got < count && ::read(connection, &byte, 1) == 1;)
                ++got;
            if (::write(connection, reply.constData(), size_t(reply.size())) < 0) {
                // The test sees what arrived, or did not.
            }
            ::close(connection);
        });
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<int> m_queued;
    std::thread m_thread;
};
