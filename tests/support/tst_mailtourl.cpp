/*
 * Checks how a mailto URL is taken apart into recipients, copy recipients, subject and body. One
 * table lists URLs with the four results expected, and a second lists texts for which the parser
 * must return no value. Qt Test runs each check once per row and hands it the columns by name.
 * Together the rows pin down the order of work: fields are separated while still escaped, and
 * their values are decoded afterwards.
 */
#include "MailtoUrl.h"

#include <QTest>

class TestMailtoUrl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        // Plain literals in the rows are stored as QString, which is the type that QFETCH asks for
        // below.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        using L = QStringList;

        // The examples of RFC 6068, section 6.
        QTest::newRow("6.1 plain") << "mailto:chris@example.com" << L{"chris@example.com"} << L{} << ""
                                   << "";
        QTest::newRow("6.1 subject") << "mailto:infobot@example.com?subject=current-issue" << L{"infobot@example.com"}
                                     << L{} << "current-issue"
                                     << "";
        QTest::newRow("6.1 body") << "mailto:infobot@example.com?body=send%20current-issue" << L{"infobot@example.com"}
                                  << L{} << ""
                                  << "send current-issue";
        // The escapes %0D%0A become a carriage return and a line feed, and the body keeps both.
        QTest::newRow("6.1 body of two lines")
            << "mailto:infobot@example.com?body=send%20current-issue%0D%0Asend%20index" << L{"infobot@example.com"}
            << L{} << ""
            << "send current-issue\r\nsend index";
        // A field the result has no place for is dropped without making the URL invalid.
        QTest::newRow("6.1 unknown field") << "mailto:list@example.org?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E"
                                           << L{"list@example.org"} << L{} << ""
                                           << "";
        QTest::newRow("6.1 cc and body") << "mailto:joe@example.com?cc=bob@example.com&body=hello"
                                         << L{"joe@example.com"} << L{"bob@example.com"} << ""
                                         << "hello";
        // The empty path adds no empty address in front of the two from the field.
        QTest::newRow("6.1 to fields only")
            << "mailto:?to=addr1@an.example,addr2@an.example" << L{"addr1@an.example", "addr2@an.example"} << L{} << ""
            << "";
        // Addresses from the path come first, then those of the to field.
        QTest::newRow("6.1 path and to field")
            << "mailto:addr1@an.example?to=addr2@an.example" << L{"addr1@an.example", "addr2@an.example"} << L{} << ""
            << "";
        QTest::newRow("6.2 percent") << "mailto:gorby%25kremvax@example.com" << L{"gorby%kremvax@example.com"} << L{}
                                     << ""
                                     << "";
        // The escaped %3F belongs to the address; the first question mark written as such starts
        // the fields.
        QTest::newRow("6.2 question mark")
            << "mailto:unlikely%3Faddress@example.com?blat=foop" << L{"unlikely?address@example.com"} << L{} << ""
            << "";
        QTest::newRow("6.2 ampersand") << "mailto:Mike%26family@example.org" << L{"Mike&family@example.org"} << L{}
                                       << ""
                                       << "";
        QTest::newRow("6.2 quoted @") << "mailto:%22not%40me%22@example.org" << L{"\"not@me\"@example.org"} << L{} << ""
                                      << "";
        // Escapes are undone but mail quoting is not: %5C%5C gives two backslashes, and both stay.
        // The C++ literal doubles each of them again.
        QTest::newRow("6.2 quoted backslash")
            << "mailto:%22oh%5C%5Cno%22@example.org" << L{"\"oh\\\\no\"@example.org"} << L{} << ""
            << "";
        // Inside the outer quotes, %5C%5C%5C%22 gives two backslashes and an escaped quote, which
        // must not end the quoted part.
        QTest::newRow("6.2 quoted ugly") << "mailto:%22%5C%5C%5C%22it's%5C%20ugly%5C%5C%5C%22%22@example.org"
                                         << L{"\"\\\\\\\"it's\\ ugly\\\\\\\"\"@example.org"} << L{} << ""
                                         << "";
        // The two bytes C3 A9 form one character, so escapes are gathered as bytes and then read
        // as UTF-8.
        QTest::newRow("6.2 UTF-8 subject")
            << "mailto:user@example.org?subject=caf%C3%A9" << L{"user@example.org"} << L{} << "café"
            << "";
        // Only the percent escapes are undone. The result looks like a mail header's encoded word
        // and is left as plain text.
        QTest::newRow("6.2 encoded word stays")
            << "mailto:user@example.org?subject=%3D%3Futf-8%3FQ%3Fcaf%3DC3%3DA9%3F%3D" << L{"user@example.org"} << L{}
            << "=?utf-8?Q?caf=C3=A9?="
            << "";
        // The host name stays in Unicode; it is not turned into its ASCII form.
        QTest::newRow("6.2 IDN domain") << "mailto:user@%E7%B4%8D%E8%B1%86.example.org?subject=Test&body=NATTO"
                                        << L{"user@納豆.example.org"} << L{} << "Test"
                                        << "NATTO";

        QTest::newRow("IRI: non-ASCII written out")
            << "mailto:jörg@bücher.example?subject=Grüße" << L{"jörg@bücher.example"} << L{} << "Grüße"
            << "";
        QTest::newRow("case-insensitive scheme and names")
            << "MailTo:ann@example.org?SUBJECT=Hi&Cc=bob@example.org&BODY=x" << L{"ann@example.org"}
            << L{"bob@example.org"} << "Hi"
            << "x";
        // A plus sign means a blank only in web form data, so here it stays in both address and
        // subject.
        QTest::newRow("plus is no blank")
            << "mailto:ann+news@example.org?subject=1+1" << L{"ann+news@example.org"} << L{} << "1+1"
            << "";
        // The %20 before the second address decodes to a blank, which is trimmed. Repeated cc
        // fields add up in the order written: c and d from the first, e from the second.
        QTest::newRow("several of each")
            << "mailto:a@x.example,%20b@x.example?cc=c@x.example,d@x.example&cc=e@x.example"
            << L{"a@x.example", "b@x.example"} << L{"c@x.example", "d@x.example", "e@x.example"} << ""
            << "";
        // Unlike address fields, a repeated subject or body does not add up.
        QTest::newRow("first subject and body count")
            << "mailto:a@x.example?subject=one&subject=two&body=b1&body=b2" << L{"a@x.example"} << L{} << "one"
            << "b1";
        // The quotes are escaped while the comma is not, so splitting the address list has to
        // recognise %22 as a quote. Otherwise this would give three addresses instead of two.
        QTest::newRow("comma inside quotes") << "mailto:%22lee,ann%22@example.org,bob@example.org"
                                             << L{"\"lee,ann\"@example.org", "bob@example.org"} << L{} << ""
                                             << "";
        // Decoding before splitting would end the subject at "a" and take "b=c?d" for another
        // field; likewise %23 must not start a fragment.
        QTest::newRow("encoded separators in values")
            << "mailto:a@x.example?subject=a%26b%3Dc%3Fd&body=%23hash" << L{"a@x.example"} << L{} << "a&b=c?d"
            << "#hash";
        // The doubled separators leave empty fields, which are passed over, and the fragment from
        // the hash sign on is no part of the body.
        QTest::newRow("empty fields and a fragment")
            << "mailto:a@x.example?&&subject=&body=x#top" << L{"a@x.example"} << L{} << ""
            << "x";
        // The scheme alone is a valid URL with nothing in it, unlike the empty text refused
        // further down.
        QTest::newRow("nothing at all") << "mailto:" << L{} << L{} << ""
                                        << "";
        // Blanks and line ends around the URL are removed before the scheme is compared.
        QTest::newRow("blanks around") << "  mailto:a@x.example \n"
                                       << L{"a@x.example"} << L{} << ""
                                       << "";
    }
    void parses()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, to);
        QFETCH(QStringList, cc);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const std::optional<MailtoUrl> mailto = parseMailtoUrl(url);
        // QVERIFY leaves the function when there is no value, so the members below are read only
        // after a successful parse.
        QVERIFY(mailto);
        QCOMPARE(mailto->to, to);
        QCOMPARE(mailto->cc, cc);
        QCOMPARE(mailto->subject, subject);
        QCOMPARE(mailto->body, body);
    }

    void refusesOtherText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("bare address") << "ann@example.org";
        // A to field does not make up for the wrong scheme.
        QTest::newRow("other scheme") << "https://example.org/?to=ann@example.org";
        QTest::newRow("scheme without colon") << "mailto";
        // This text also begins with "mailto", so the comparison has to include the colon.
        QTest::newRow("longer scheme") << "mailtox:ann@example.org";
        QTest::newRow("scheme not first") << "see mailto:ann@example.org";
    }
    void refusesOtherText()
    {
        QFETCH(QString, text);
        QVERIFY(!parseMailtoUrl(text));
    }
};

QTEST_GUILESS_MAIN(TestMailtoUrl)
#include "tst_mailtourl.moc"
