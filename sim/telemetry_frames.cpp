#include "telemetry_frames.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

namespace {

int asSigned(int byte) {
    return byte >= 128 ? byte - 256 : byte;
}

// The current the configurator shows for a signed current byte: its division cuts toward
// zero before the scaling, so the board has to reckon with the cut too.
double decodedCurrent(int signedByte) {
    const int milliamps = 256000 * signedByte / 1719;
    return milliamps * 0.001;
}

char byteOf(int signedValue) {
    return char(static_cast<unsigned char>(signedValue & 0xFF));
}

} // namespace

std::string hFrame(double frequencyHz, double currentA) {
    const long rounded = std::lround(frequencyHz * 100.0);
    const int code =
        int(std::clamp<long>(rounded, kMinHFrameFrequencyCode, kMaxHFrameFrequencyCode));
    const int low = asSigned(code & 0xFF);
    const int high = (code - low) / 256; // exact: code - low is a multiple of 256

    // The nearest current that one signed byte can show; the current never goes negative.
    const double scaled = currentA * 1719.0 / 256.0;
    int best = std::clamp(int(std::lround(scaled)), 0, 127);
    for (int candidate : {best - 1, best + 1}) {
        if (candidate >= 0 && candidate <= 127 &&
            std::abs(decodedCurrent(candidate) - currentA) <
                std::abs(decodedCurrent(best) - currentA))
            best = candidate;
    }

    std::string frame = "H";
    frame += byteOf(high);
    frame += byteOf(low);
    frame += byteOf(best);
    return frame;
}

} // namespace boardsim
