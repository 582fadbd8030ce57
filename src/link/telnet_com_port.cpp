/*
 * Speaks the client side of Telnet with COM port control, purely on byte arrays. start() opens the
 * option negotiation; take() runs every received byte through a state machine that returns the
 * data, hands options to onOption() and finished sub-negotiations to onSubNegotiation(). Replies
 * gather in m_outgoing until takeOutgoing() empties it, so the caller has to collect them after
 * each take(). Line settings go out through lineSettings() and request(), and the server's values
 * come back through answer(). Parser state and option sides live in members, so one object serves
 * one connection.
 */
#include "link/telnet_com_port.h"

#include <utility>

namespace {

constexpr quint8 kSe = 240;
constexpr quint8 kSb = 250;
constexpr quint8 kWill = 251;
constexpr quint8 kWont = 252;
constexpr quint8 kDo = 253;
constexpr quint8 kDont = 254;
constexpr quint8 kIacByte = 255;
// An answer the server sends is the command + 100.
constexpr quint8 kAnswerOffset = 100;
// Sub-negotiations this client reads hold a few bytes; a longer one is skipped whole rather
// than kept, whatever the far end sends.
constexpr qsizetype kLongestSub = 64;

// The options this side performs when the server sends DO; any other is answered with WONT.
bool weDo(quint8 option) {
    return option == TelnetComPort::kBinary || option == TelnetComPort::kSuppressGoAhead ||
           option == TelnetComPort::kComPortOption;
}

// COM-PORT-OPTION is absent here because only the client performs it: a server's WILL 44 is
// answered with DONT.
bool theyMay(quint8 option) {
    return option == TelnetComPort::kBinary || option == TelnetComPort::kSuppressGoAhead;
}

quint32 parityValue(PortSettings::Parity parity) {
    switch (parity) {
    case PortSettings::Parity::Odd:
        return 2;
    case PortSettings::Parity::Even:
        return 3;
    case PortSettings::Parity::Mark:
        return 4;
    case PortSettings::Parity::Space:
        return 5;
    case PortSettings::Parity::None:
        break;
    }
    return 1;
}

// The wire numbers do not follow the size: two stop bits are 2, one and a half are 3.
quint32 stopSizeValue(PortSettings::StopBits stopBits) {
    switch (stopBits) {
    case PortSettings::StopBits::Two:
        return 2;
    case PortSettings::StopBits::OneAndHalf:
        return 3;
    case PortSettings::StopBits::One:
        break;
    }
    return 1;
}

// As the serial port takes flow control: the driver's RTS/CTS for any hardware flag, else
// XON/XOFF for any software flag.
quint32 controlValue(const PortSettings::Flow& flow) {
    // Hardware flow control wins when both kinds of flag are set, since only one value can be
    // sent.
    if (flow.rtsHandshake || flow.ctsOutput)
        return 3;
    if (flow.xonXoffIn || flow.xonXoffOut)
        return 2;
    return 1;
}

// Both request() and onSubNegotiation() use this width, so what is sent and what is accepted stay
// in step.
int valueBytes(quint8 command) {
    return command == quint8(TelnetComPort::Command::SetBaudRate) ? 4 : 1;
}

} // namespace

QByteArray TelnetComPort::start() {
    for (const quint8 option : {kBinary, kSuppressGoAhead}) {
        say(kWill, option);
        // Recorded as Asked so that the server's DO or WILL is taken as the answer and not
        // answered again.
        m_ours[option] = Side::Asked;
        say(kDo, option);
        m_theirs[option] = Side::Asked;
    }
    say(kWill, kComPortOption);
    m_ours[kComPortOption] = Side::Asked;
    return takeOutgoing();
}

QByteArray TelnetComPort::take(const QByteArray& wire) {
    QByteArray data;
    data.reserve(wire.size());
    // The byte after an IAC: a doubled IAC, an option, a sub-negotiation, or a command
    // without meaning here (NOP, GA, ...).
    const auto command = [&](quint8 byte) {
        // Set first, so that a command without a branch below is dropped and the next byte is data
        // again.
        m_state = State::Data;
        if (byte == kIacByte) {
            data += kIac;
        } else if (byte >= kWill && byte <= kDont) {
            m_verb = byte;
            m_state = State::Option;
        } else if (byte == kSb) {
            m_sub.clear();
            m_subTooLong = false;
            m_state = State::Sub;
        }
    };
    const auto keep = [&](char byte) {
        // The first 64 bytes are kept; the 65th only raises the flag. The state machine still runs
        // on to IAC SE, so the tail of a long sub-negotiation never leaks into the data.
        if (m_sub.size() < kLongestSub)
            m_sub += byte;
        else
            m_subTooLong = true;
    };
    for (const char c : wire) {
        const auto byte = quint8(c);
        // The state outlives the call, so a sequence may be split anywhere: an IAC ending one
        // piece is completed by the first byte of the next.
        switch (m_state) {
        case State::Data:
            if (byte == kIacByte)
                m_state = State::Iac;
            else
                data += c;
            break;
        case State::Iac:
            command(byte);
            break;
        case State::Option:
            onOption(m_verb, byte);
            m_state = State::Data;
            break;
        case State::Sub:
            if (byte == kIacByte)
                m_state = State::SubIac;
            else
                keep(c);
            break;
        case State::SubIac:
            // A doubled IAC inside a sub-negotiation is one 0xFF of its value, not its end.
            if (byte == kIacByte) {
                keep(c);
                m_state = State::Sub;
            } else if (byte == kSe) {
                onSubNegotiation();
                m_state = State::Data;
            } else {
                // Any other command ends the sub-negotiation unfinished and counts as itself.
                command(byte);
            }
            break;
        }
    }
    return data;
}

QByteArray TelnetComPort::takeOutgoing() {
    // Hands over the bytes and leaves the buffer empty, so no answer is sent twice.
    return std::exchange(m_outgoing, QByteArray());
}

// Each side of an option is off, asked for, on, or refused. An answer that agrees with what
// was asked is not answered again, so two ends never echo each other forever.
void TelnetComPort::onOption(quint8 verb, quint8 option) {
    switch (verb) {
    case kDo:
        if (!weDo(option)) {
            say(kWont, option);
        } else if (m_ours[option] != Side::On) {
            // Indexing an option not seen before creates it as Off. From Off or Refused a DO is a
            // new request and gets WILL; from Asked it is the reply to our own WILL, so the side
            // turns On silently.
            if (m_ours[option] != Side::Asked)
                say(kWill, option);
            m_ours[option] = Side::On;
        }
        break;
    case kDont:
        if (weDo(option)) {
            // Only an option that was On needs WONT to confirm the change. In the Asked state the
            // DONT is itself the answer. Refused is not final: a later DO turns the option on
            // again.
            if (m_ours[option] == Side::On)
                say(kWont, option);
            m_ours[option] = Side::Refused;
        }
        break;
    case kWill:
        if (!theyMay(option)) {
            say(kDont, option);
        } else if (m_theirs[option] != Side::On) {
            if (m_theirs[option] != Side::Asked)
                say(kDo, option);
            m_theirs[option] = Side::On;
        }
        break;
    case kWont:
        if (theyMay(option)) {
            if (m_theirs[option] == Side::On)
                say(kDont, option);
            m_theirs[option] = Side::Refused;
        }
        break;
    default:
        break;
    }
}

// Keeps the server's answers to the settings; its notifications of the line and modem
// state, and anything malformed, are left.
void TelnetComPort::onSubNegotiation() {
    // The first byte names the option, the second the command; the value follows.
    if (m_subTooLong || m_sub.size() < 2 || quint8(m_sub[0]) != kComPortOption)
        return;
    const auto command = quint8(m_sub[1]);
    // Lets through 101 to 105, the answers to commands 1 to 5.
    if (command <= kAnswerOffset || command > kAnswerOffset + quint8(Command::SetControl))
        return;
    const quint8 asked = command - kAnswerOffset;
    const QByteArray value = m_sub.mid(2);
    // A value of the wrong width is dropped, so answer() stays as it was.
    if (value.size() != valueBytes(asked))
        return;
    quint32 number = 0;
    // Most significant byte first: 00 00 25 80 becomes 0x2580, which is 9600.
    for (const char byte : value)
        number = (number << 8) | quint8(byte);
    // A later answer to the same command replaces the earlier one.
    m_answers[asked] = number;
}

void TelnetComPort::say(quint8 verb, quint8 option) {
    m_outgoing += kIac;
    m_outgoing += char(verb);
    m_outgoing += char(option);
}

TelnetComPort::Agreement TelnetComPort::comPortControl() const {
    const auto found = m_ours.find(kComPortOption);
    // No entry means start() has not run and the server has not raised the option either.
    if (found == m_ours.end())
        return Agreement::Pending;
    if (found->second == Side::On)
        return Agreement::Agreed;
    return found->second == Side::Refused ? Agreement::Refused : Agreement::Pending;
}

// Each direction is negotiated on its own, so one side being On is not enough.
bool TelnetComPort::binaryBothWays() const {
    const auto ours = m_ours.find(kBinary);
    const auto theirs = m_theirs.find(kBinary);
    return ours != m_ours.end() && ours->second == Side::On && theirs != m_theirs.end() &&
           theirs->second == Side::On;
}

QList<TelnetComPort::Setting> TelnetComPort::lineSettings(const PortSettings& settings) {
    return {{Command::SetBaudRate, quint32(settings.effectiveBaudRate())},
            {Command::SetDataSize, quint32(settings.dataBits)},
            {Command::SetParity, parityValue(settings.parity)},
            {Command::SetStopSize, stopSizeValue(settings.stopBits)},
            {Command::SetControl, controlValue(settings.flow)}};
}

QByteArray TelnetComPort::request(const Setting& setting) {
    const auto command = quint8(setting.command);
    QByteArray value;
    // For the baud rate the shift runs 24, 16, 8, 0; a one-byte setting takes only shift 0.
    for (int shift = 8 * (valueBytes(command) - 1); shift >= 0; shift -= 8)
        value += char((setting.value >> shift) & 0xFF);
    QByteArray bytes;
    bytes += kIac;
    bytes += char(kSb);
    bytes += char(kComPortOption);
    bytes += char(command);
    // Only the value is escaped, as it may hold 0xFF: 65280 is 00 00 FF 00 and travels as 00 00 FF
    // FF 00. Doubling the framing IACs would turn them into data.
    bytes += escape(value);
    bytes += kIac;
    bytes += char(kSe);
    return bytes;
}

// Empty until the server has answered, which keeps "no answer yet" apart from an answered 0.
std::optional<quint32> TelnetComPort::answer(Command command) const {
    const auto found = m_answers.find(quint8(command));
    if (found == m_answers.end())
        return std::nullopt;
    return found->second;
}

QByteArray TelnetComPort::escape(const QByteArray& data) {
    if (!data.contains(kIac))
        return data;
    QByteArray escaped;
    // Each 0xFF adds one byte, so this is the exact final size.
    escaped.reserve(data.size() + data.count(kIac));
    for (const char c : data) {
        escaped += c;
        if (c == kIac)
            escaped += kIac;
    }
    return escaped;
}
