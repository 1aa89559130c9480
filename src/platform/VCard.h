#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

/// One parameter of a content line. A 2.1 bare parameter ("EMAIL;INTERNET;PREF:") is read as a TYPE,
/// and a bare encoding ("QUOTED-PRINTABLE", "BASE64") as an ENCODING. A list value ("TYPE=home,pref")
/// gives one parameter per element, so repeated and listed values read the same.
struct VCardParameter
{
    QString name;  ///< upper case
    QString value; ///< as written, without surrounding quotes
};

/// One unfolded content line of a card: `group.NAME;PARAM=a,b:value`.
struct VCardProperty
{
    QString group; ///< as written ("item1"), empty when there is none
    QString name;  ///< upper case
    QList<VCardParameter> parameters;
    /// The value with quoted-printable and CHARSET decoded; backslash escapes are still in place so
    /// that structured values can be split at their separators. Base64 values stay as written.
    QString value;

    /// The values of every parameter of that name (case-insensitive), in order.
    QStringList parameterValues(QStringView parameterName) const;
    /// Whether one of the TYPE values is the given one (case-insensitive).
    bool hasType(QStringView type) const;
    /// The preference rank, lower is more preferred: PREF=n, or 1 for TYPE=pref (and a 2.1 bare PREF);
    /// none when the line carries no preference.
    std::optional<int> preference() const;

    /// The whole value with its escapes resolved.
    QString text() const;
    /// The value split at unescaped semicolons, each part unescaped (N, ADR, ORG).
    QStringList components() const;
    /// The value split at unescaped commas, each element unescaped and trimmed, empty ones left out
    /// (CATEGORIES).
    QStringList listValues() const;
};

/// One card between BEGIN:VCARD and END:VCARD, its properties in file order. The properties of a
/// card nested in a 2.1 AGENT property are not part of it.
struct VCard
{
    QList<VCardProperty> properties;

    /// The first property of that name (upper case), or none.
    const VCardProperty* property(QStringView name) const;
    /// The text of the first property of that name, trimmed; empty when there is none.
    QString text(QStringView name) const;
};

/// Something in the text that was skipped, with the line it is on.
struct VCardIssue
{
    enum class Kind
    {
        BadLine,           ///< a line that is no property (no colon, no name); the card was kept
        Unterminated,      ///< a card whose END:VCARD is missing; it was left out
        TooLong,           ///< a card of too many lines; it was left out
        ControlCharacters, ///< a value held NUL or other control characters; they were removed
    };
    Kind kind = Kind::BadLine;
    qsizetype line = 0; ///< 1-based: the bad line, or the line the card begins on
    QString card;       ///< the card's FN, else its first e-mail value, else empty
};

/// Counts of one reading pass.
struct VCardReadResult
{
    qsizetype cards = 0;     ///< cards handed to the receiver
    qsizetype malformed = 0; ///< cards left out: no END:VCARD, or too many lines
    qsizetype badLines = 0;  ///< lines skipped inside cards that were kept
    bool stopped = false;    ///< the receiver asked to stop
    /// The first issues, in text order (at most kMaxIssues; the counts hold them all).
    QList<VCardIssue> issues;
    static constexpr qsizetype kMaxIssues = 100;
};

/// Reads every card of a vCard 2.1, 3.0 or 4.0 text and hands each one to the receiver, in order; the
/// receiver answers false to stop reading. Lines are unfolded (CRLF, LF or CR, then a blank or a tab;
/// quoted-printable soft breaks), parameters and values decoded; text outside cards is ignored. A
/// card whose END is missing (the text ends, or the next card begins first) may be cut off and is
/// left out, as is a card of too many lines; a line that is no property is skipped and the card
/// kept. PHOTO, LOGO and SOUND values are passed over unread, so large embedded images cost neither
/// time nor memory. Work and memory grow linearly with the input; an over-long line is dropped.
VCardReadResult readVCards(QByteArrayView data, const std::function<bool(VCard&&)>& receiver);

/// All cards of a text at once.
QList<VCard> parseVCards(QByteArrayView data, qsizetype* malformed = nullptr);
