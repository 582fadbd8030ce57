#pragma once

#include "sim_time.h"

#include <cstdint>

namespace boardsim {

// The frequency converter behind the board, as far as the configurator can see it: a motor
// that ramps its output frequency towards the set point while it runs and back to zero when
// stopped, and a load current that follows the frequency with a little lag and a rise while
// the motor accelerates.
class DriveModel {
public:
    enum class Direction { Forward, Backward };

    static constexpr double kDefaultSetPointHz = 50.0;
    // Ramp of the converter's acceleration and deceleration: 0 to 50 Hz in five seconds.
    static constexpr double kRampHzPerSecond = 10.0;
    // Highest set point the board accepts; the telemetry frame holds up to 326.39 Hz.
    static constexpr double kMaxSetPointHz = 320.0;

    explicit DriveModel(SimTime start = SimTime{});

    void run(Direction direction, SimTime now);
    void stop(SimTime now);
    void setSetPoint(double hz, SimTime now);
    // Brings frequency and current up to the moment now (a moment before the last one is
    // taken as the last one).
    void advance(SimTime now);

    // Output frequency in Hz, without sign: the board reports magnitude in both directions.
    double frequency() const;
    double current() const { return m_current; }
    double setPoint() const { return m_setPoint; }
    bool running() const { return m_running; }
    Direction direction() const { return m_direction; }

    // The converter's status word as the board reports it in a test reply: bit 0 running,
    // bit 1 backward, bit 2 output frequency at the set point.
    std::uint16_t statusWord() const;

private:
    double targetFrequency() const;
    double targetCurrent(bool accelerating) const;

    SimTime m_last;
    bool m_running = false;
    Direction m_direction = Direction::Forward;
    double m_setPoint = kDefaultSetPointHz;
    double m_frequency = 0.0; // signed: negative while the motor turns backward
    double m_current = 0.0;
};

} // namespace boardsim
