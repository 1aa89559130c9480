#include "AddressScope.h"

#include <array>
#include <utility>

AddressScope addressScope(const QHostAddress& address)
{
    static const std::array kRanges = {
        std::pair{QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")), AddressScope::Unspecified},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")), AddressScope::Private},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")), AddressScope::SharedCgnat},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")), AddressScope::Loopback},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")), AddressScope::LinkLocal},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")), AddressScope::Private},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")), AddressScope::Private},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("::/128")), AddressScope::Unspecified},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("::1/128")), AddressScope::Loopback},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("fe80::/10")), AddressScope::LinkLocal},
        std::pair{QHostAddress::parseSubnet(QStringLiteral("fc00::/7")), AddressScope::Private},
    };
    if (address.isNull())
        return AddressScope::Unspecified;
    QHostAddress plain = address;
    plain.setScopeId(QString());
    bool isIpv4 = false;
    // ::ffff:127.0.0.1 reaches 127.0.0.1: judged as the IPv4 address it carries.
    if (const quint32 ipv4 = plain.toIPv4Address(&isIpv4); isIpv4)
        plain = QHostAddress(ipv4);
    for (const auto& [subnet, scope] : kRanges)
        if (plain.isInSubnet(subnet))
            return scope;
    return AddressScope::Public;
}
