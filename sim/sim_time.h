#pragma once

#include <chrono>

namespace boardsim {

// The board's own sense of time. Everything that depends on time takes the moment from its
// caller, so that tests can step through seconds of drive ramp in no time.
using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;
using std::chrono::milliseconds;

} // namespace boardsim
