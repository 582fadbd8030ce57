#pragma once

#include <QByteArray>
#include <QObject>

// Collects the characters the idle drain takes off the port and hands them on in packets
// of a fixed size. Characters short of a packet wait for more, across closes and opens.
class PacketCollector : public QObject {
    Q_OBJECT
public:
    explicit PacketCollector(int packetSize, QObject* parent = nullptr)
        : QObject(parent), m_packetSize(packetSize) {}

    int packetSize() const { return m_packetSize; }
    const QByteArray& buffered() const { return m_buffer; }

    void append(const QByteArray& bytes);

signals:
    void packet(const QByteArray& bytes);

private:
    int m_packetSize;
    QByteArray m_buffer;
};
