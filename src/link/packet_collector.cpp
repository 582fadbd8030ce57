/*
 * Slices the buffered stream: with packets of 4, 3 held plus 6 new characters emit two and keep 1.
 */
#include "link/packet_collector.h"

void PacketCollector::append(const QByteArray& bytes) {
    m_buffer += bytes;
    qsizetype taken = 0;
    while (m_buffer.size() - taken >= m_packetSize) {
        emit packet(m_buffer.mid(taken, m_packetSize));
        taken += m_packetSize;
    }
    m_buffer.remove(0, taken);
}
