#include "drive_model.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

namespace {
// Magnetising current of the idle motor, load current per Hz, and the extra current while
// the converter accelerates; about 3.2 A at 50 Hz and 4.4 A during the run-up.
constexpr double kNoLoadCurrentA = 0.9;
constexpr double kCurrentPerHzA = 0.045;
constexpr double kAccelerationCurrentA = 1.2;
// The current settles within about a second after a change of frequency.
constexpr double kCurrentLagSeconds = 0.3;
constexpr double kStepSeconds = 0.01;
} // namespace

DriveModel::DriveModel(SimTime start) : m_last(start) {}

void DriveModel::run(Direction direction, SimTime now) {
    advance(now);
    m_running = true;
    m_direction = direction;
}

void DriveModel::stop(SimTime now) {
    advance(now);
    m_running = false;
}

void DriveModel::setSetPoint(double hz, SimTime now) {
    advance(now);
    m_setPoint = std::clamp(hz, 0.0, kMaxSetPointHz);
}

double DriveModel::frequency() const {
    return std::abs(m_frequency);
}

double DriveModel::targetFrequency() const {
    if (!m_running)
        return 0.0;
    return m_direction == Direction::Forward ? m_setPoint : -m_setPoint;
}

double DriveModel::targetCurrent(bool accelerating) const {
    if (!m_running && m_frequency == 0.0)
        return 0.0;
    return kNoLoadCurrentA + kCurrentPerHzA * std::abs(m_frequency) +
           (accelerating ? kAccelerationCurrentA : 0.0);
}

void DriveModel::advance(SimTime now) {
    if (now <= m_last)
        return;
    double left = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    while (left > 0.0) {
        const double dt = std::min(left, kStepSeconds);
        left -= dt;
        const double target = targetFrequency();
        const double gap = target - m_frequency;
        const double maxStep = kRampHzPerSecond * dt;
        // Speeding up in either direction draws the extra current; slowing down does not.
        const bool accelerating = std::abs(target) > std::abs(m_frequency) && gap != 0.0;
        m_frequency = std::abs(gap) <= maxStep ? target : m_frequency + std::copysign(maxStep, gap);
        const double wanted = targetCurrent(accelerating);
        m_current += (wanted - m_current) * (1.0 - std::exp(-dt / kCurrentLagSeconds));
        // At rest the model has nothing more to do, however long the idle time was.
        if (m_frequency == target && std::abs(m_current - wanted) < 1e-9) {
            m_current = wanted;
            break;
        }
    }
}

std::uint16_t DriveModel::statusWord() const {
    std::uint16_t word = 0;
    if (m_running)
        word |= 0x0001;
    if (m_direction == Direction::Backward)
        word |= 0x0002;
    if (m_running && m_frequency == targetFrequency())
        word |= 0x0004;
    return word;
}

} // namespace boardsim
