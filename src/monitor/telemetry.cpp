#include "monitor/telemetry.h"

namespace {

// The i-th character (1-based) as the signed byte the firmware meant.
int signedByteAt(const QByteArray& read, qsizetype position) {
    if (position > read.size())
        return 0;
    return static_cast<signed char>(read.at(position - 1));
}

} // namespace

bool reportsLinkOk(const QByteArray& read) {
    return read.contains('E') && read.contains('!');
}

bool holdsHFrame(const QByteArray& read) {
    return read.contains('H');
}

HFrame decodeHFrame(const QByteArray& read) {
    HFrame frame;
    frame.frequencyCentiHz = 256 * signedByteAt(read, 2) + signedByteAt(read, 3);
    // Cut toward zero, as integer division does: -148.9 mA counts as -148, not -149.
    frame.currentMilliA = (256000 * signedByteAt(read, 4) + 1000 * signedByteAt(read, 5)) / 1719;
    return frame;
}
