/*
 * Delays characters the way a buffering serial adapter does. With a latency set, they join a held
 * burst, which moves to the ready text when it is full or its time is up; take hands out the ready
 * text and leaves it empty.
 */
#include "usb_adapter.h"

namespace boardsim {

// A packet of zero becomes one: the held size is compared after a character is added, so it would
// never equal zero.
UsbAdapter::UsbAdapter(milliseconds latency, std::size_t packet)
    : m_latency(latency), m_packet(packet == 0 ? 1 : packet) {}

void UsbAdapter::receive(char character, SimTime arrived) {
    if (m_latency.count() == 0) {
        m_ready += character;
        return;
    }
    // A burst whose time ran out before this character came went to the PC without it.
    if (!m_held.empty() && arrived >= m_burstStart + m_latency) {
        m_ready += m_held;
        m_held.clear();
    }
    if (m_held.empty())
        m_burstStart = arrived;
    m_held += character;
    if (m_held.size() == m_packet) {
        m_ready += m_held;
        m_held.clear();
    }
}

std::string UsbAdapter::take(SimTime now) {
    if (!m_held.empty() && now >= m_burstStart + m_latency) {
        m_ready += m_held;
        m_held.clear();
    }
    std::string delivered;
    delivered.swap(m_ready);
    return delivered;
}

std::optional<SimTime> UsbAdapter::nextDue() const {
    if (!m_ready.empty())
        return SimTime{}; // due at once
    if (m_held.empty())
        return std::nullopt;
    return m_burstStart + m_latency;
}

void UsbAdapter::clear() {
    m_held.clear();
    m_ready.clear();
}

} // namespace boardsim
