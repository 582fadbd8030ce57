#pragma once

#include <string>

namespace boardsim {

// The configurator decodes an H frame (decodeHFrame in src/monitor/telemetry.h) "H", b2,
// b3, b4 with every byte taken as a signed number: frequency = (256 x b2 + b3) x 0.01 Hz
// and current = (256000 x b4 / 1719, cut toward zero) x 0.001 A. The frame is built to
// decode to the drive's values under exactly that rule: a low frequency byte of 0x80 or
// more counts 256 less there, so the high byte carries one more to make up for it (50.00 Hz
// goes out as 0x14 0x88, not 0x13 0x88).
std::string hFrame(double frequencyHz, double currentA);

// Frequency codes that an H frame can carry: -32896 to 32639 hundredths of a Hz.
inline constexpr int kMinHFrameFrequencyCode = -32896;
inline constexpr int kMaxHFrameFrequencyCode = 32639;

// The status frame the board sends between H frames now and then; the configurator only
// looks for its "E" and "!" (reportsLinkOk in src/monitor/telemetry.h).
inline constexpr char kStatusFrame[] = "E01!";

} // namespace boardsim
