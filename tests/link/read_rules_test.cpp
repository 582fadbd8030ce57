// How a read ends, on a clock of its own: the window's way (what waits, the count, the
// time-out), the reply gap, and the reply that is whole by its form and then settles. The
// same rules over a real line: link_reply_end_test.

#include "link/exchange_port.h"
#include "link/read_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Arrival {
    qint64 atMs;
    QByteArray bytes;
};

struct Ended {
    ReadEnd end;
    qint64 atMs;
    QByteArray held;
    bool operator==(const Ended&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ended& e) {
    return out << readEndText(e.end).toStdString() << " at " << e.atMs << " ms with \""
               << e.held.toStdString() << '"';
}

// Runs the rules as a transport does, the characters arriving at the given times (the
// first at 0 ms counts as waiting when the read starts).
Ended runRead(const ReadPlan& plan, std::vector<Arrival> arrivals) {
    QByteArray held;
    std::size_t next = 0;
    while (next < arrivals.size() && arrivals[next].atMs <= 0)
        held += arrivals[next++].bytes;
    ReadRules rules(plan, held.left(plan.maxChars), 0);
    qint64 now = 0;
    while (const std::optional<qint64> wait = rules.nextWaitMs(held.left(plan.maxChars), now)) {
        EXPECT_GT(*wait, 0);
        if (next < arrivals.size() && arrivals[next].atMs <= now + *wait) {
            now = arrivals[next].atMs;
            held += arrivals[next++].bytes;
        } else {
            now += *wait;
        }
    }
    return {rules.end(), now, held.left(plan.maxChars)};
}

// A whole reply is "OK!"; "OK" alone may still go on.
ReplyForm okForm(const QByteArray& reply) {
    if (reply == "OK!")
        return ReplyForm::Whole;
    return reply == "OK" ? ReplyForm::Open : ReplyForm::None;
}

ReadPlan plan(int maxChars, int gapMs = 0, int settleMs = 0) {
    ReadPlan p;
    p.maxChars = maxChars;
    p.replyGapMs = gapMs;
    p.settleMs = settleMs;
    p.form = okForm;
    return p;
}

TEST(ReadRules, TheWindowsWay) {
    // No gap, no settling: the form is never looked at.
    EXPECT_EQ(runRead(plan(40), {{0, "OK"}, {5, "!"}}), (Ended{ReadEnd::Waiting, 0, "OK"}));
    // Nothing waiting: partial replies do not end it, the time-out does.
    EXPECT_EQ(runRead(plan(40), {{3, "OK!"}}), (Ended{ReadEnd::TimedOut, 410, "OK!"}));
    EXPECT_EQ(runRead(plan(3), {{3, "OK"}, {30, "!x"}}), (Ended{ReadEnd::CountReached, 30, "OK!"}));
    EXPECT_EQ(runRead(plan(3), {{0, "OKAY"}}), (Ended{ReadEnd::CountReached, 0, "OKA"}));
    EXPECT_EQ(runRead(plan(4), {}), (Ended{ReadEnd::TimedOut, 50, ""}));
}

TEST(ReadRules, TheReplyGap) {
    // The gap counts from the last character, and from the start for what was waiting.
    EXPECT_EQ(runRead(plan(40, 20), {{5, "O"}, {15, "K"}}), (Ended{ReadEnd::QuietGap, 35, "OK"}));
    EXPECT_EQ(runRead(plan(40, 20), {{0, "OK"}}), (Ended{ReadEnd::QuietGap, 20, "OK"}));
    EXPECT_EQ(runRead(plan(4, 20), {}), (Ended{ReadEnd::TimedOut, 50, ""}));
    EXPECT_EQ(runRead(plan(40, 20), {{5, "OK"}, {400, "!"}}), (Ended{ReadEnd::QuietGap, 25, "OK"}));
}

TEST(ReadRules, AWholeReplySettles) {
    // Whole by its form at 12 ms: over 3 ms later, not a gap later.
    EXPECT_EQ(runRead(plan(40, 20, 3), {{5, "OK"}, {12, "!"}}),
              (Ended{ReadEnd::ReplyComplete, 15, "OK!"}));
    // Whole while it waited: settles from the start.
    EXPECT_EQ(runRead(plan(40, 20, 3), {{0, "OK!"}}), (Ended{ReadEnd::ReplyComplete, 3, "OK!"}));
    // More within the settling time: the reply gap takes over, and the whole is returned.
    EXPECT_EQ(runRead(plan(40, 20, 3), {{5, "OK!"}, {7, "xy"}}),
              (Ended{ReadEnd::QuietGap, 27, "OK!xy"}));
    // Open is no end: the gap decides.
    EXPECT_EQ(runRead(plan(40, 20, 3), {{5, "OK"}}), (Ended{ReadEnd::QuietGap, 25, "OK"}));
    // Not (yet) the form: the read's time-out decides, so that a reply's next burst from a
    // USB adapter, however late the machine runs, still joins it.
    EXPECT_EQ(runRead(plan(40, 20, 3), {{5, "NO!"}}), (Ended{ReadEnd::TimedOut, 410, "NO!"}));
    EXPECT_EQ(runRead(plan(40, 20, 3), {{5, "O"}, {200, "K!"}}),
              (Ended{ReadEnd::ReplyComplete, 203, "OK!"}));
    // The count still ends it at once.
    EXPECT_EQ(runRead(plan(3, 20, 3), {{5, "OK!"}}), (Ended{ReadEnd::CountReached, 5, "OK!"}));
    // A settling time without a form, or a form without a settling time, ends nothing.
    ReadPlan noForm = plan(40, 20, 3);
    noForm.form = nullptr;
    EXPECT_EQ(runRead(noForm, {{5, "OK!"}}), (Ended{ReadEnd::QuietGap, 25, "OK!"}));
    EXPECT_EQ(runRead(plan(40, 20, 0), {{5, "OK!"}}), (Ended{ReadEnd::QuietGap, 25, "OK!"}));
}

// Three character times, to the nearest millisecond and at least one: a character takes
// about 1.04 ms at 9600 baud 8N1, 10 times that at 960.
TEST(ReadRules, TheSettlingTimeFollowsTheLineSpeed) {
    struct Case {
        int baud;
        int dataBits;
        PortSettings::Parity parity;
        PortSettings::StopBits stopBits;
        int settleMs;
    };
    const Case cases[] = {
        {9600, 8, PortSettings::Parity::None, PortSettings::StopBits::One, 3},
        {960, 8, PortSettings::Parity::None, PortSettings::StopBits::One, 31},
        {1200, 8, PortSettings::Parity::Even, PortSettings::StopBits::Two, 30},
        {115200, 8, PortSettings::Parity::None, PortSettings::StopBits::One, 1},
    };
    for (const Case& c : cases) {
        class Port : public ExchangePort {
        public:
            bool connected() const override { return false; }

        protected:
            void openDevice() override {}
            void closeDevice(bool) override {}
            void sendBytes(const QByteArray&) override {}
            Received receive(const ReadPlan&) override { return {}; }
            QByteArray takeWaitingInput() override { return {}; }
        } port;
        PortSettings s;
        s.customBaud = true;
        s.customBaudRate = c.baud;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        port.setSettings(s);
        EXPECT_EQ(port.settleMs(), c.settleMs) << c.baud;
    }
}

} // namespace
