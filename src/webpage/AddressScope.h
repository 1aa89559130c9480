#pragma once

#include <QHostAddress>

/// Where an address leads: the public internet, or one of the ranges that only this machine or
/// its own network reach. A fetch that starts at a public address may not be redirected into the
/// others: the page would be what a service behind the user's firewall answers.
enum class AddressScope
{
    Public,
    Unspecified, ///< 0.0.0.0/8, ::
    Loopback,    ///< 127.0.0.0/8, ::1
    LinkLocal,   ///< 169.254.0.0/16, fe80::/10
    Private,     ///< 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, fc00::/7
    SharedCgnat  ///< 100.64.0.0/10, a provider's carrier-grade NAT
};

/// The scope of the address; an IPv4 address written as IPv6 (::ffff:a.b.c.d) counts as itself,
/// and a null address as unspecified.
AddressScope addressScope(const QHostAddress& address);
