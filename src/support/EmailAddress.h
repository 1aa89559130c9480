#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// One mailbox as a person writes it: the display name (empty when there is none) and the address.
struct Mailbox
{
    QString displayName;
    QString address;
};

/// One mailbox taken out of "addr", "<addr>", "Name <addr>", "\"Name\" <addr>" or "mailto:addr" (GMime's
/// internet_address_list_parse does the name forms). None when the text holds no address or more than one.
/// The address is returned as written (not validated); call isValidAddress on it.
std::optional<Mailbox> parseMailbox(const QString& text);

/// The mailboxes of a list such as a CC cell: entries separated by ',' or ';' (outside quotes), each one
/// as parseMailbox reads it, empty entries skipped. `invalid` holds every entry that is not one valid address,
/// as written.
struct MailboxList
{
    QList<Mailbox> mailboxes;
    QStringList invalid;
};
MailboxList parseMailboxList(const QString& text);

/// Whether the text is exactly one bare RFC 5321/5322 address (local@domain): dot-atom or quoted-string local part,
/// '@', a domain that is a valid host name (after IDNA for non-ASCII) or an address literal; no whitespace, no control
/// characters, no display name, no comma, no '<' '>', no '?subject=' tail; length limits of RFC 5321. A quoted local
/// part may hold ',' '<' '>' '@' as RFC 5321 allows, but never a blank. Non-ASCII in the local part is allowed (RFC
/// 6531); such an address needs SMTPUTF8.
bool isValidAddress(const QString& address);

/// The form for the envelope and the header: the domain as IDNA A-labels (libidn2, idn2_to_ascii_8z with
/// IDN2_NONTRANSITIONAL), the local part unchanged. None when the address is invalid. An ASCII domain is
/// kept as written.
std::optional<QString> asciiDomainForm(const QString& address);

/// What two addresses are compared by, everywhere a person is looked up by address (the sent list, the journals,
/// the do-not-mail list): the local part ignoring letter case, the domain as IDNA A-labels in lower case, so
/// "Ann@Bücher.example" and "ann@xn--bcher-kva.example" are one person. The local part is folded although a
/// server may tell its cases apart: mailing one person twice, or one who asked not to be mailed, is the worse
/// mistake. A text that is no valid address is compared as a whole, ignoring letter case.
QString comparableAddress(const QString& address);

/// True when the local part holds non-ASCII characters (the server must offer SMTPUTF8).
bool needsSmtpUtf8(const QString& address);

/// A host name in the form DNS knows (A-labels for non-ASCII labels), or none when the text is not a valid
/// host name: letters, digits and inner hyphens, labels of 1 to 63 octets, 255 octets in all, and a top
/// label that is not all digits.
std::optional<QString> asciiHostName(const QString& name);

/// Whether the host names this machine (localhost, a loopback address): a server reached without
/// crossing a network.
bool isThisMachine(const QString& host);
