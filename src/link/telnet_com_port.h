#pragma once

#include "link/port_settings.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <optional>

// Telnet with the COM port control of RFC 2217, as the client of a port server speaks it
// (ser2net's "telnet(rfc2217)" accepter): plain bytes in and out, no socket. The transport
// hands everything that comes from the network to take(), which returns the data among it;
// sends what takeOutgoing() holds (the answers Telnet asks for); and escapes the data it
// sends with escape().
//
// Options: BINARY and SUPPRESS-GO-AHEAD both ways, COM-PORT-OPTION (44) from the client.
// Whatever else the far end offers or asks for is declined. A data byte 0xFF travels as
// IAC IAC, both ways and inside sub-negotiations too.
class TelnetComPort {
public:
    // COM-PORT-OPTION's commands that set the line, client to server; the server answers
    // each with the command + 100 and the value it has set.
    enum class Command : quint8 {
        SetBaudRate = 1, // four bytes, most significant first
        SetDataSize = 2, // 5 to 8
        SetParity = 3,   // 1 none, 2 odd, 3 even, 4 mark, 5 space
        SetStopSize = 4, // 1 one, 2 two, 3 one and a half
        SetControl = 5,  // 1 no flow control, 2 XON/XOFF, 3 hardware (outbound)
    };
    struct Setting {
        Command command;
        quint32 value;
    };

    // The Telnet bytes.
    static constexpr char kIac = char(0xFF);
    static constexpr quint8 kBinary = 0;
    static constexpr quint8 kSuppressGoAhead = 3;
    static constexpr quint8 kComPortOption = 44;

    enum class Agreement { Pending, Agreed, Refused };

    // What the client says first: it will and asks for BINARY and SUPPRESS-GO-AHEAD, and
    // will COM-PORT-OPTION.
    QByteArray start();

    // Takes bytes as they came from the network, in pieces of any size; returns the data
    // among them with IAC IAC made one 0xFF again. Options are answered (takeOutgoing) and
    // the server's answers to the settings kept (answer).
    QByteArray take(const QByteArray& wire);
    // The answers owed to the far end since the last call.
    QByteArray takeOutgoing();

    // The server's word on COM-PORT-OPTION, and whether BINARY holds both ways.
    Agreement comPortControl() const;
    bool binaryBothWays() const;

    // The settings of a line as COM-PORT-OPTION's commands, in the order they are sent.
    static QList<Setting> lineSettings(const PortSettings& settings);
    // One setting as a sub-negotiation.
    static QByteArray request(const Setting& setting);
    // The value the server answered a command with, once its answer came.
    std::optional<quint32> answer(Command command) const;

    // Data as it goes to the network: each 0xFF doubled.
    static QByteArray escape(const QByteArray& data);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    enum class Side { Off, Asked, On, Refused };

    void onOption(quint8 verb, quint8 option);
    void onSubNegotiation();
    void say(quint8 verb, quint8 option);

    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    bool m_subTooLong = false;
    QByteArray m_outgoing;
    std::map<quint8, Side> m_ours;   // options this side does (WILL), by the server's DO
    std::map<quint8, Side> m_theirs; // options the server does, by its WILL
    std::map<quint8, quint32> m_answers;
};
