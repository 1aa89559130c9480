/*
 * Pins down the address functions with tables of rows: which host names count as local, which
 * addresses are valid and how they look in the envelope, and what a typed text yields as a
 * mailbox. Qt Test calls a slot ending in _data first and then runs the slot of the same name once
 * for each row, which QFETCH reads by column name. The validator is strict while the mailbox
 * parser is lenient: parseMailbox may hand back an address that isValidAddress then refuses, so
 * finding an address does not prove it valid.
 */
#include "EmailAddress.h"

#include <QTest>

class TestEmailAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows accept localhost in either case, names that end in .localhost, addresses whose
    // first octet is 127, and the IPv6 loopback with or without brackets.
    void tellsThisMachine_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("capitals") << "LocalHost" << true;
        QTest::newRow("sub-localhost") << "mail.localhost" << true;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback, other") << "127.1.2.3" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("bracketed") << "[::1]" << true;
        QTest::newRow("a name") << "smtp.example.org" << false;
        // Here localhost is the first label, not the last, so a test for a name that merely starts
        // with it would wrongly answer true.
        QTest::newRow("looks local") << "localhost.example.org" << false;
        // 256 does not fit in an octet, so this is no IPv4 address. Together with the next row it
        // shows that a leading "127." is not enough: the whole text has to parse as an address.
        QTest::newRow("not an address") << "127.0.0.256" << false;
        QTest::newRow("a prefix only") << "127.example.org" << false;
        QTest::newRow("another network") << "10.0.0.1" << false;
    }
    void tellsThisMachine()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(isThisMachine(host), local);
    }

    // An empty ascii column stands for an invalid address, so one column holds both the expected
    // verdict and the expected conversion. The smtpUtf8 column counts for valid rows alone.
    void validatesAndConverts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ascii"); // the envelope form; empty when the address is invalid
        QTest::addColumn<bool>("smtpUtf8");

        // 64 octets is the most a local part may have. The domain below reaches 63 + 1 + 63 + 1 +
        // 61 = 189 octets, with two labels at their own limit of 63.
        const QString local64(64, QLatin1Char('l'));
        // 64 + 1 + 189 octets: the longest address a path of 256 octets holds.
        const QString domain189 = QString(63, QLatin1Char('a')) + QLatin1Char('.') + QString(63, QLatin1Char('b')) +
                                  QLatin1Char('.') + QString(61, QLatin1Char('c'));
        const QString longest = local64 + QLatin1Char('@') + domain189;

        QTest::newRow("plain") << "ann@example.org"
                               << "ann@example.org" << false;
        QTest::newRow("atext specials") << "o'neil+news/x=y{z}~!#$%&*^_`|-@mail.example.org"
                                        << "o'neil+news/x=y{z}~!#$%&*^_`|-@mail.example.org" << false;
        QTest::newRow("dots between atoms") << "ann.lee@example.org"
                                            << "ann.lee@example.org" << false;
        // A domain that is already ASCII comes back exactly as typed, since QCOMPARE compares with
        // case. Compare the row with IDN capitals below, where the converted label is lower-cased.
        QTest::newRow("case kept") << "Ann@Example.ORG"
                                   << "Ann@Example.ORG" << false;
        QTest::newRow("one-label domain") << "postmaster@localhost"
                                          << "postmaster@localhost" << false;
        QTest::newRow("plus, underscore and hyphen in the local part") << "a+b_c-d@mail-1.example"
                                                                       << "a+b_c-d@mail-1.example" << false;
        // A top label may contain digits as long as it is not made of digits alone; "all-digit top
        // label" below is the refused counterpart.
        QTest::newRow("top label of digits and letters") << "ann@example.1a"
                                                         << "ann@example.1a" << false;
        // The flag is false although the text is not ASCII: conversion turns the domain into
        // ASCII, so the server needs no SMTPUTF8 support.
        QTest::newRow("IDN domain") << "ann@bücher.example"
                                    << "ann@xn--bcher-kva.example" << false;
        QTest::newRow("IDN domain, capitals mapped") << "ann@BÜCHER.example"
                                                     << "ann@xn--bcher-kva.example" << false;
        // Nontransitional processing keeps the sharp s and encodes it. The older transitional
        // mapping would give "fass", which is a different domain.
        QTest::newRow("IDN nontransitional sharp s") << "ann@faß.de"
                                                     << "ann@xn--fa-hia.de" << false;
        // The ideographic full stop separates labels like an ordinary dot and is written as one in
        // the converted form.
        QTest::newRow("IDN ideographic full stop") << "ann@ümlaut。example"
                                                   << "ann@xn--mlaut-jva.example" << false;
        // The capitals survive, but the label is still checked as an A-label: "bad A-label in
        // capitals" below is refused.
        QTest::newRow("A-labels as written") << "ann@XN--BCHER-KVA.example"
                                             << "ann@XN--BCHER-KVA.example" << false;
        // A local part has no ASCII form, so it stays as it is and the flag becomes true.
        QTest::newRow("non-ASCII local part") << "jörg@example.org"
                                              << "jörg@example.org" << true;
        QTest::newRow("non-ASCII everywhere") << "用户@例子.广告"
                                              << "用户@xn--fsqu00a.xn--4rr70v" << true;
        // The @ inside the quotes belongs to the local part, so splitting at the first @ would
        // give a wrong domain.
        QTest::newRow("quoted local part with @") << "\"not@me\"@example.org"
                                                  << "\"not@me\"@example.org" << false;
        // Without the C++ escaping, the quoted text is oh, two backslashes, no, a backslash, a
        // quote and x. The escapes stay in the converted form.
        QTest::newRow("quoted local part with escapes") << "\"oh\\\\no\\\"x\"@example.org"
                                                        << "\"oh\\\\no\\\"x\"@example.org" << false;
        QTest::newRow("quoted local part with comma") << "\"lee,ann\"@example.org"
                                                      << "\"lee,ann\"@example.org" << false;
        QTest::newRow("IPv4 literal") << "ann@[192.0.2.1]"
                                      << "ann@[192.0.2.1]" << false;
        QTest::newRow("IPv6 literal") << "ann@[IPv6:2001:db8::1]"
                                      << "ann@[IPv6:2001:db8::1]" << false;
        // 254 octets in all; each limit is met exactly, and the rows on 65, 64 and 255 below go
        // one past each of them.
        QTest::newRow("longest local part, label and address") << longest << longest << false;

        // A null string equals an empty one under QCOMPARE, so it matches what value_or supplies
        // when there is no converted form.
        const QString invalid;
        QTest::newRow("empty") << "" << invalid << false;
        QTest::newRow("trailing >") << "ann@example.org>" << invalid << false;
        QTest::newRow("angle brackets") << "<ann@example.org>" << invalid << false;
        QTest::newRow("display name") << "Ann Lee <ann@example.org>" << invalid << false;
        QTest::newRow("TAB") << "ann\t@example.org" << invalid << false;
        QTest::newRow("space") << "ann lee@example.org" << invalid << false;
        QTest::newRow("no-break space") << "ann\u00a0lee@example.org" << invalid << false;
        QTest::newRow("comma") << "ann,bob@example.org" << invalid << false;
        QTest::newRow("two addresses") << "ann@example.org, bob@example.org" << invalid << false;
        QTest::newRow("subject tail") << "ann@example.org?subject=Hello" << invalid << false;
        QTest::newRow("mailto scheme") << "mailto:ann@example.org" << invalid << false;
        QTest::newRow("CR LF") << "ann@example.org\r\nRCPT TO:<x@example.org>" << invalid << false;
        QTest::newRow("control character") << "ann\x01@example.org" << invalid << false;
        QTest::newRow("DEL") << "ann\x7f@example.org" << invalid << false;
        // U+0085 lies outside ASCII, so a rule that let every non-ASCII character through would
        // accept this control character.
        QTest::newRow("C1 control") << "ann\u0085@example.org" << invalid << false;
        // Built from a QChar because a string literal cannot name a surrogate. Half a pair has no
        // valid UTF-8 form, so it could not be sent.
        QTest::newRow("lone surrogate") << QStringLiteral("ann") + QChar(0xd800) + QStringLiteral("@example.org")
                                        << invalid << false;
        QTest::newRow("no @") << "ann.example.org" << invalid << false;
        QTest::newRow("two @") << "a@b@example.org" << invalid << false;
        QTest::newRow("empty local part") << "@example.org" << invalid << false;
        QTest::newRow("empty quoted local part") << "\"\"@example.org" << invalid << false;
        QTest::newRow("leading dot") << ".ann@example.org" << invalid << false;
        QTest::newRow("trailing dot") << "ann.@example.org" << invalid << false;
        QTest::newRow("two dots") << "ann..lee@example.org" << invalid << false;
        QTest::newRow("unclosed quote") << "\"ann@example.org" << invalid << false;
        QTest::newRow("quote inside quotes") << "\"a\"b\"@example.org" << invalid << false;
        // Blanks are refused even inside quotes, unlike the @ and the comma in the valid rows
        // above.
        QTest::newRow("blank inside quotes") << "\"ann lee\"@example.org" << invalid << false;
        QTest::newRow("empty domain") << "ann@" << invalid << false;
        QTest::newRow("domain with underscore") << "ann@exa_mple.org" << invalid << false;
        QTest::newRow("domain with leading hyphen") << "ann@-example.org" << invalid << false;
        QTest::newRow("top label with trailing hyphen") << "ann@example.org-" << invalid << false;
        QTest::newRow("domain with plus") << "ann@exa+mple.org" << invalid << false;
        QTest::newRow("all-digit top label") << "ann@example.123" << invalid << false;
        QTest::newRow("bad A-label in capitals") << "ann@mail.XN--ZZ.example" << invalid << false;
        QTest::newRow("domain of one dot") << "ann@." << invalid << false;
        QTest::newRow("domain with empty label") << "ann@example..org" << invalid << false;
        QTest::newRow("domain with final dot") << "ann@example.org." << invalid << false;
        // An IPv4 address has to stand in brackets; without them it reads as a domain whose top
        // label is all digits.
        QTest::newRow("numeric top label") << "ann@192.0.2.1" << invalid << false;
        QTest::newRow("bad A-label") << "ann@xn--zz.example" << invalid << false;
        QTest::newRow("IDN with a blank") << "ann@bü cher.example" << invalid << false;
        QTest::newRow("bad IPv4 literal") << "ann@[300.0.2.1]" << invalid << false;
        QTest::newRow("bad IPv6 literal") << "ann@[IPv6:2001:db8::zz]" << invalid << false;
        QTest::newRow("general literal") << "ann@[x400:c=us]" << invalid << false;
        QTest::newRow("open literal") << "ann@[192.0.2.1" << invalid << false;
        QTest::newRow("local part of 65") << local64 + QStringLiteral("l@example.org") << invalid << false;
        // The limit counts UTF-8 octets, not characters: 33 characters of 2 octets each make 66,
        // over the limit of 64.
        QTest::newRow("non-ASCII local part over 64 octets")
            << QString(33, QChar(0xf6)) + QStringLiteral("@example.org") << invalid << false;
        QTest::newRow("label of 64") << QStringLiteral("ann@") + QString(64, QLatin1Char('a')) + QStringLiteral(".org")
                                     << invalid << false;
        // The extra letter makes the last label 62 long, which is still allowed, so the total of
        // 255 is the sole reason for refusal.
        QTest::newRow("address of 255") << longest + QLatin1Char('c') << invalid << false;
        // The limit holds for the form on the wire: each "ü." (3 octets) is "xn--tda." (8 octets) there.
        QString manyLabels;
        // 25 labels take 25 * 3 = 75 octets as typed and 25 * 8 = 200 once converted; "example"
        // adds 7 to either.
        for (int i = 0; i < 25; ++i)
            manyLabels += QStringLiteral("ü.");
        // The converted form has 4 + 200 + 7 = 211 octets and fits. The replacement works on a
        // copy, because replace() changes its string in place and the next row needs the original.
        QTest::newRow("many IDN labels")
            << QStringLiteral("ann@") + manyLabels + QStringLiteral("example")
            << QStringLiteral("ann@") + QString(manyLabels).replace(QStringLiteral("ü"), QStringLiteral("xn--tda")) +
                   QStringLiteral("example")
            << false;
        // As typed this is 64 + 1 + 82 = 147 octets, but the converted form needs 64 + 1 + 207 =
        // 272, over 254.
        QTest::newRow("address over 254 only after IDNA")
            << local64 + QLatin1Char('@') + manyLabels + QStringLiteral("example") << invalid << false;
    }
    // Checks that the validator and the converter agree on each row: an address is valid exactly
    // when it has a converted form.
    void validatesAndConverts()
    {
        QFETCH(QString, address);
        QFETCH(QString, ascii);
        QFETCH(bool, smtpUtf8);
        QCOMPARE(isValidAddress(address), !ascii.isEmpty());
        QCOMPARE(asciiDomainForm(address).value_or(QString()), ascii);
        if (!ascii.isEmpty()) {
            QCOMPARE(needsSmtpUtf8(address), smtpUtf8);
            QVERIFY(isValidAddress(ascii)); // the converted form is an address too
        }
    }

    // These rows each yield one mailbox. The valid column is false where the parser keeps a faulty
    // address as typed instead of repairing it.
    void parsesOneMailbox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid"); // what isValidAddress says of the address found

        QTest::newRow("bare") << "ann@example.org" << QString() << "ann@example.org" << true;
        QTest::newRow("angle brackets") << "<ann@example.org>" << QString() << "ann@example.org" << true;
        QTest::newRow("name") << "Ann Lee <ann@example.org>"
                              << "Ann Lee"
                              << "ann@example.org" << true;
        // A comma normally separates mailboxes; inside the quotes it is part of the name, and the
        // quotes themselves are dropped.
        QTest::newRow("quoted name with comma") << "\"Lee, Ann\" <ann@example.org>"
                                                << "Lee, Ann"
                                                << "ann@example.org" << true;
        QTest::newRow("quoted name with brackets") << "\"Ann <boss>\" <ann@example.org>"
                                                   << "Ann <boss>"
                                                   << "ann@example.org" << true;
        // The encoded word is decoded for display: =C3=B6 are the two UTF-8 octets of one letter.
        QTest::newRow("encoded-word name") << "=?utf-8?q?J=C3=B6rg?= <joerg@example.org>"
                                           << "Jörg"
                                           << "joerg@example.org" << true;
        QTest::newRow("blanks around") << "  Ann <ann@example.org>\t"
                                       << "Ann"
                                       << "ann@example.org" << true;
        QTest::newRow("A-labels as written")
            << "<ann@xn--bcher-kva.example>" << QString() << "ann@xn--bcher-kva.example" << true;
        // The first > is inside the quoted local part, so it must not be taken for the closing
        // bracket.
        QTest::newRow("quoted local part") << "Ann <\"a>b\"@example.org>"
                                           << "Ann"
                                           << "\"a>b\"@example.org" << true;
        QTest::newRow("mailto") << "mailto:ann@example.org" << QString() << "ann@example.org" << true;
        // The scheme is matched without regard to case, %26 is decoded to &, and the subject field
        // does not become part of the address.
        QTest::newRow("MAILTO, percent-encoded, with fields")
            << "MAILTO:Mike%26family@example.org?subject=Hi" << QString() << "Mike&family@example.org" << true;
        QTest::newRow("stray > is kept") << "ann@example.org>" << QString() << "ann@example.org>" << false;
        QTest::newRow("second @ is kept") << "a@b@example.org" << QString() << "a@b@example.org" << false;
    }
    void parsesOneMailbox()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, valid);
        const std::optional<Mailbox> mailbox = parseMailbox(text);
        // QVERIFY returns from the slot on failure, so the lines below do not dereference an empty
        // optional.
        QVERIFY(mailbox);
        QCOMPARE(mailbox->displayName, name);
        QCOMPARE(mailbox->address, address);
        QCOMPARE(isValidAddress(mailbox->address), valid);
    }

    // No mailbox and more than one mailbox give the same answer, an empty optional, so no
    // recipient is picked from a list by chance.
    void findsNoSingleMailbox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
        QTest::newRow("name only") << "Ann Lee";
        QTest::newRow("word without @") << "hello";
        QTest::newRow("empty brackets") << "Ann <>";
        QTest::newRow("two addresses") << "ann@example.org, bob@example.org";
        QTest::newRow("two named addresses") << "Ann <ann@example.org>, Bob <bob@example.org>";
        QTest::newRow("text after the brackets") << "<ann@example.org> bob";
        QTest::newRow("group") << "Team: ann@example.org, bob@example.org;";
        QTest::newRow("empty mailto") << "mailto:";
        // The to field adds a second recipient to the one in the path, so this is a list too.
        QTest::newRow("mailto with two recipients") << "mailto:ann@example.org?to=bob@example.org";
    }
    void findsNoSingleMailbox()
    {
        QFETCH(QString, text);
        QVERIFY(!parseMailbox(text));
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEmailAddress)
#include "tst_emailaddress.moc"
