// The Telnet side of a network port: names of network ports, the data among Telnet's
// commands in both directions (0xFF doubled, commands cut anywhere), the options a port
// server offers, and COM-PORT-OPTION's settings and answers, byte by byte.

#include "link/network_address.h"
#include "link/telnet_com_port.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (const int value : values)
        result += char(value);
    return result;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, SGA = 3, ECHO = 1, COM = 44;

// ser2net's opening with its telnet(rfc2217) accepter, and its answers to this client's
// start.
const QByteArray kServerOffers =
    bytes({IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, SGA, IAC, DO, COM});

} // namespace

TEST(NetworkPortName, WhatNamesWhat) {
    using P = NetworkAddress::Protocol;
    struct Case {
        const char* name;
        bool network;
        std::optional<NetworkAddress> address;
    };
    const Case cases[] = {
        {"socket://127.0.0.1:7001", true, NetworkAddress{P::RawTcp, "127.0.0.1", 7001}},
        {"rfc2217://cabinet-3.plant:65535", true,
         NetworkAddress{P::Rfc2217, "cabinet-3.plant", 65535}},
        {"RFC2217://Cabinet:1", true, NetworkAddress{P::Rfc2217, "Cabinet", 1}},
        {"socket://[::1]:2000", true, NetworkAddress{P::RawTcp, "::1", 2000}},
        {"socket://host:0", true, std::nullopt},
        {"socket://host:65536", true, std::nullopt},
        {"socket://host", true, std::nullopt},
        {"socket://:7001", true, std::nullopt},
        {"socket://host:7001/", true, std::nullopt},
        {"socket://ho st:7001", true, std::nullopt},
        {"telnet://host:23", true, std::nullopt},
        {"/dev/ttyUSB0", false, std::nullopt},
        {"ttyS0", false, std::nullopt},
        {"/tmp/socket://x", false, std::nullopt},
    };
    for (const Case& each : cases) {
        const QString name = QString::fromUtf8(each.name);
        EXPECT_EQ(isNetworkPortName(name), each.network) << each.name;
        EXPECT_EQ(parseNetworkPortName(name), each.address) << each.name;
    }
}

// Data from the far end, whole or in pieces cut at every byte: commands never reach the
// data, a doubled 0xFF is one data byte, also inside a telemetry frame.
TEST(TelnetComPort, DataAmongCommands) {
    struct Case {
        const char* what;
        QByteArray wire;
        QByteArray data;
    };
    const Case cases[] = {
        {"plain", "R1>  01.03|", "R1>  01.03|"},
        {"0xFF doubled", bytes({'T', IAC, IAC, 0x0D}), bytes({'T', IAC, 0x0D})},
        {"two 0xFF", bytes({IAC, IAC, IAC, IAC}), bytes({IAC, IAC})},
        {"telemetry frame with 0xFF", bytes({'E', 0x01, IAC, IAC, 0x7F, IAC, IAC, '!'}),
         bytes({'E', 0x01, IAC, 0x7F, IAC, '!'})},
        {"an option between data", bytes({'A', IAC, WILL, SGA, 'B'}), "AB"},
        {"NOP and GA vanish", bytes({'A', IAC, 241, IAC, 249, 'B'}), "AB"},
        {"a line state notice", bytes({'A', IAC, SB, COM, 106, 0x60, IAC, SE, 'B'}), "AB"},
        {"0xFF inside a sub-negotiation", bytes({IAC, SB, COM, 107, IAC, IAC, IAC, SE, 'x'}), "x"},
        {"a sub-negotiation ended by a command", bytes({IAC, SB, COM, 101, IAC, WILL, BINARY, 'x'}),
         "x"},
    };
    for (const Case& each : cases) {
        TelnetComPort whole;
        EXPECT_EQ(whole.take(each.wire), each.data) << each.what;
        TelnetComPort pieces;
        QByteArray data;
        for (const char byte : each.wire)
            data += pieces.take(QByteArray(1, byte));
        EXPECT_EQ(data, each.data) << each.what << " in pieces";
    }
}

TEST(TelnetComPort, DataToTheFarEndDoublesEvery0xFF) {
    EXPECT_EQ(TelnetComPort::escape("WC01.03|"), QByteArray("WC01.03|"));
    EXPECT_EQ(TelnetComPort::escape(bytes({IAC})), bytes({IAC, IAC}));
    EXPECT_EQ(TelnetComPort::escape(bytes({'a', IAC, IAC, 'b'})),
              bytes({'a', IAC, IAC, IAC, IAC, 'b'}));
    // What goes out comes back as it was.
    QByteArray all;
    for (int value = 0; value < 256; ++value)
        all += char(value);
    TelnetComPort far;
    EXPECT_EQ(far.take(TelnetComPort::escape(all)), all);
}

// The negotiation with a port server as ser2net leads it: agreed without echoes; an option
// it does not know is declined; a server without COM port control is told apart.
TEST(TelnetComPort, Options) {
    TelnetComPort client;
    EXPECT_EQ(client.start(), bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO,
                                     SGA, IAC, WILL, COM}));
    EXPECT_EQ(client.comPortControl(), TelnetComPort::Agreement::Pending);
    EXPECT_EQ(client.take(kServerOffers), QByteArray());
    EXPECT_EQ(client.takeOutgoing(), QByteArray()); // what it asked for, so nothing to say
    EXPECT_EQ(client.comPortControl(), TelnetComPort::Agreement::Agreed);
    EXPECT_TRUE(client.binaryBothWays());

    client.take(bytes({IAC, DO, ECHO, IAC, WILL, ECHO, IAC, DO, 24}));
    EXPECT_EQ(client.takeOutgoing(), bytes({IAC, WONT, ECHO, IAC, DONT, ECHO, IAC, WONT, 24}));

    TelnetComPort plainTelnet;
    plainTelnet.start();
    plainTelnet.take(bytes({IAC, DONT, COM, IAC, DO, BINARY, IAC, WILL, BINARY}));
    EXPECT_EQ(plainTelnet.comPortControl(), TelnetComPort::Agreement::Refused);
    EXPECT_TRUE(plainTelnet.binaryBothWays());
    // Taking back an option that was on is answered once.
    plainTelnet.takeOutgoing();
    plainTelnet.take(bytes({IAC, WONT, BINARY}));
    EXPECT_EQ(plainTelnet.takeOutgoing(), bytes({IAC, DONT, BINARY}));
    EXPECT_FALSE(plainTelnet.binaryBothWays());
}

// The line's settings as COM-PORT-OPTION's requests, the server's answers, and a value byte
// 0xFF doubled inside a request.
TEST(TelnetComPort, LineSettings) {
    PortSettings settings;
    settings.baudRate = 19200;
    settings.stopBits = PortSettings::StopBits::Two;
    settings.parity = PortSettings::Parity::Even;
    settings.flow.rtsHandshake = true;
    const QList<TelnetComPort::Setting> line = TelnetComPort::lineSettings(settings);
    QByteArray requests;
    for (const TelnetComPort::Setting& setting : line)
        requests += TelnetComPort::request(setting);
    EXPECT_EQ(requests, bytes({IAC, SB, COM, 1, 0, 0,   0x4B, 0x00, IAC, SE, // 19200
                               IAC, SB, COM, 2, 8, IAC, SE,                  // 8 data bits
                               IAC, SB, COM, 3, 3, IAC, SE,                  // even
                               IAC, SB, COM, 4, 2, IAC, SE,                  // two stop bits
                               IAC, SB, COM, 5, 3, IAC, SE}));               // RTS/CTS
    EXPECT_EQ(TelnetComPort::request({TelnetComPort::Command::SetBaudRate, 0x0001FFFF}),
              bytes({IAC, SB, COM, 1, 0, 1, IAC, IAC, IAC, IAC, IAC, SE}));

    TelnetComPort client;
    client.start();
    client.take(kServerOffers);
    EXPECT_FALSE(client.answer(TelnetComPort::Command::SetBaudRate).has_value());
    client.take(
        bytes({IAC, SB, COM, 101, 0, 0, 0x4B, 0x00, IAC, SE, IAC, SB, COM, 103, 1, IAC, SE}));
    EXPECT_EQ(client.answer(TelnetComPort::Command::SetBaudRate), 19200u);
    EXPECT_EQ(client.answer(TelnetComPort::Command::SetParity), 1u); // the server kept none
    EXPECT_FALSE(client.answer(TelnetComPort::Command::SetDataSize).has_value());
    // Answers of the wrong length, or to no setting, are no answers.
    client.take(bytes({IAC, SB, COM, 102, 8,   8,  IAC, SE,  IAC, SB,  COM, 101,
                       0,   1,  IAC, SE,  IAC, SB, COM, 106, 8,   IAC, SE}));
    EXPECT_FALSE(client.answer(TelnetComPort::Command::SetDataSize).has_value());
    EXPECT_EQ(client.answer(TelnetComPort::Command::SetBaudRate), 19200u);
}

// Whatever the far end sends, a sub-negotiation without end is never kept whole.
TEST(TelnetComPort, AnEndlessSubNegotiationIsDropped) {
    TelnetComPort client;
    client.take(bytes({IAC, SB, COM, 101}) + QByteArray(1 << 20, 'x'));
    EXPECT_EQ(client.take(bytes({IAC, SE}) + "data"), QByteArray("data"));
    EXPECT_FALSE(client.answer(TelnetComPort::Command::SetBaudRate).has_value());
}
