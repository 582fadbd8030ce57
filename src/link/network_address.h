#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A network port: the board's serial line published on the network by a port server such
// as ser2net, named "socket://HOST:PORT" (raw TCP: the bytes as they are) or
// "rfc2217://HOST:PORT" (Telnet with the COM port control of RFC 2217, which also carries
// the line settings). Every other port name is a serial device.
struct NetworkAddress {
    enum class Protocol { RawTcp, Rfc2217 };
    Protocol protocol = Protocol::RawTcp;
    QString host; // a name, an IPv4 address, or an IPv6 address without its brackets
    quint16 port = 0;
    bool operator==(const NetworkAddress&) const = default;
};

// Whether a port name is meant as a network port: it begins with a scheme and "://", as
// "socket://" does. Such a name never names a device.
bool isNetworkPortName(const QString& name);

// The address a network port name stands for; nothing for a name of another scheme, without
// a host, or without a port number from 1 to 65535, or with more after it.
std::optional<NetworkAddress> parseNetworkPortName(const QString& name);
