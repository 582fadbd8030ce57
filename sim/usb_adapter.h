#pragma once

#include "sim_time.h"

#include <optional>
#include <string>

namespace boardsim {

// The USB serial adapter between the board's line and the PC. Its chip gathers the characters
// that come in over the line and hands them to the PC in bursts: when the latency has passed
// since the first character of the burst, or as soon as a packet's worth has gathered. FTDI
// chips wait 16 ms and send packets of 62 characters; CH340 and CP210x chips have timers and
// packet sizes of their own. A latency of zero is no adapter: every character passes at once.
class UsbAdapter {
public:
    static constexpr std::size_t kFtdiPacket = 62;

    explicit UsbAdapter(milliseconds latency = milliseconds(0), std::size_t packet = kFtdiPacket);

    // A character that came in over the line at the moment arrived; characters come in the
    // order of their moments.
    void receive(char character, SimTime arrived);
    // The characters that reach the PC at the moment now, taken off the adapter.
    std::string take(SimTime now);
    // When the held burst is due, if one is held.
    std::optional<SimTime> nextDue() const;
    bool idle() const { return m_held.empty() && m_ready.empty(); }
    // Drops everything held (the far end has gone).
    void clear();

private:
    milliseconds m_latency;
    std::size_t m_packet;
    std::string m_held;  // the burst being gathered
    std::string m_ready; // whole packets, and bursts whose time has come
    SimTime m_burstStart{};
};

} // namespace boardsim
