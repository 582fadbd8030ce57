#pragma once

#include "link/reply_form.h"

#include <QByteArray>

// What the board sends on its own while the drive runs. The window reads it four
// characters at a time, aligned to nothing, and looks at each read on its own. The simulated
// board builds its frames for the decoding below (sim/telemetry_frames.h); its tests check
// them against tests/sim/configurator_reading.h, which restates the decoding apart from both
// programs.

// A read with an "E" and a "!" in it, in any order and at any place, is the board's OK.
bool reportsLinkOk(const QByteArray& read);

// A read with an "H" anywhere in it is taken as a telemetry frame.
bool holdsHFrame(const QByteArray& read);

// The drive values of an H frame. The frequency comes in hundredths of a hertz; the current
// as a 16-bit count of which 1719 make one ampere, taken here in whole milliamperes.
struct HFrame {
    int frequencyCentiHz = 0; // F: 256 * c(2) + c(3)
    int currentMilliA = 0;    // C: (256000 * c(4) + 1000 * c(5)) / 1719, cut toward zero

    double frequencyHz() const { return frequencyCentiHz * 0.01; }
    double currentA() const { return currentMilliA * 0.001; }
};

// Decodes the values at their fixed places, counted from the start of the read whatever
// the place of the "H". The board's firmware packs them as signed bytes, so 0x80 to 0xFF
// count as -128 to -1, and a place the read does not reach counts as 0.
HFrame decodeHFrame(const QByteArray& read);

// The telemetry frame that starts at `at` in a read, by the two rules above made strict: "H"
// and three bytes, or "E", two bytes and "!". Returns its length: 4, or 1 to 3 for an "H" or
// an "E" whose frame the read's end cuts short; 0 when no frame starts there.
int telemetryFrameAt(const QByteArray& read, qsizetype at);

// A reply read from a board that may send telemetry at any moment, told apart from the
// frames that came before, after or inside it. The read itself is the reply when it has its
// form. Otherwise whole frames (and one cut short at the end) are taken out wherever they
// stand, in every way they can be; the reply is what remains when every way that leaves a
// reply of the form reads the same by the reply's cut (frames kept before a marker that the
// cut skips change nothing).
using ReplyCut = QString (*)(const QByteArray& reply);
struct SeparatedReply {
    enum class Outcome {
        Reply,      // `reply` has its form; `telemetry` holds the frames taken out
        NotItsForm, // no way of taking frames out leaves a reply of the form
        Undecided,  // different ways leave replies that read differently, or too many ways
    };
    Outcome outcome = Outcome::NotItsForm;
    QByteArray reply;
    QByteArray telemetry;
};
SeparatedReply separateTelemetry(const QByteArray& read, ReplyFormCheck form, ReplyCut cut);
