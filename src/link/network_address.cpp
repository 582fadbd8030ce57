#include "link/network_address.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& schemePattern() {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return pattern;
}

} // namespace

bool isNetworkPortName(const QString& name) {
    return schemePattern().match(name).hasMatch();
}

std::optional<NetworkAddress> parseNetworkPortName(const QString& name) {
    // A host name or IPv4 address of the usual characters, or an IPv6 address in brackets;
    // then the port, and nothing more.
    static const QRegularExpression pattern(
        QStringLiteral("^(socket|rfc2217)://(?:\\[([0-9A-Fa-f:.]+(?:%[A-Za-z0-9_.-]+)?)\\]|"
                       "([A-Za-z0-9_.-]+)):([0-9]{1,5})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const uint port = match.captured(4).toUInt();
    // The pattern allows five digits, so the number cannot overflow, but 0 and 65536 to 99999
    // still have to be refused here.
    if (port == 0 || port > 65535)
        return std::nullopt;
    NetworkAddress address;
    address.protocol = match.captured(1).compare(QLatin1String("rfc2217"), Qt::CaseInsensitive) == 0
                           ? NetworkAddress::Protocol::Rfc2217
                           : NetworkAddress::Protocol::RawTcp;
    address.host = match.hasCaptured(2) && !match.captured(2).isEmpty() ? match.captured(2)
                                                                        : match.captured(3);
    address.port = quint16(port);
    return address;
}
