/*
 * Checks how bounce mails are recognised, read and traced back to a sent message, without a server
 * or a window. fixture() loads a stored mail, readBounce() turns it into a report, and
 * matchBounce() looks that report up in a table of sent messages. Several fixtures serve both
 * shapes() and matching(), so an edit to one of them can change the outcome of both.
 */
#include "BounceReport.h"

#include <QFile>
#include <QTest>

namespace {

// An unreadable file gives empty bytes, which readBounce() must not take for a bounce, so shapes()
// then stops at its isBounce check.
QByteArray fixture(const QString& name)
{
    QFile file(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/bounces/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString describe(const BouncedRecipient& recipient)
{
    return recipient.address + QLatin1Char(' ') +
           (recipient.kind == BouncedRecipient::Kind::Failed ? QStringLiteral("failed") : QStringLiteral("delayed")) +
           QLatin1Char(' ') + recipient.status;
}

} // namespace

// Qt Test runs a function once for each row of the _data() function with the same name; the names
// and types in QFETCH must agree with the columns there.
class TestBounceReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    /// Each shape as written by a kind of mail server; the fixtures are the tests' own.
    void shapes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QStringList>("messageIds");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QString>("diagnostic"); ///< a part of the first recipient's diagnostic

        QTest::newRow("delivery status notification, headers part")
            << "dsn-failed.eml" << true << QStringList{"run1.person1@example.org"}
            << QStringList{"nobody@example.com failed 5.1.1"} << "Recipient address rejected: User unknown";
        // The empty diagnostic leaves that text unchecked, as every string contains the empty one.
        QTest::newRow("delayed, original attached whole")
            << "dsn-delayed.eml" << true << QStringList{"run1.person2@example.org"}
            << QStringList{"slow@example.com delayed 4.4.7"} << QString();
        // The address keeps the spelling of the report, capitals in the domain included;
        // matching() relies on the same file for its comparison across letter case.
        QTest::newRow("delivered recipients left out, status comment dropped")
            << "dsn-two-recipients.eml" << true << QStringList{"run1.person3@example.org"}
            << QStringList{"Gone@EXAMPLE.com failed 5.2.1"} << "550 5.2.1 This mailbox is disabled";
        QTest::newRow("qmail-style text, the copy below not read")
            << "qmail.eml" << false << QStringList{"run1.person4@example.org"}
            << QStringList{"closed@example.com failed 5.1.1"} << "Remote host said: 550 5.1.1";
        QTest::newRow("exim-style text") << "exim.eml" << false << QStringList{"run1.person5@example.org"}
                                         << QStringList{"full@example.com failed 5.2.2"} << "552 5.2.2 Mailbox full";
        QTest::newRow("a provider's text, the original named by In-Reply-To")
            << "exchange.eml" << false << QStringList{"run1.person6@example.org"}
            << QStringList{"moved@example.com failed 5.1.10"} << "RecipientNotFound";
    }

    void shapes()
    {
        QFETCH(QString, file);
        QFETCH(bool, standard);
        QFETCH(QStringList, messageIds);
        QFETCH(QStringList, recipients);
        QFETCH(QString, diagnostic);

        const BounceReport report = readBounce(fixture(file));
        QVERIFY(report.isBounce);
        QCOMPARE(report.standard, standard);
        QCOMPARE(report.originalMessageIds, messageIds);
        QStringList got;
        for (const BouncedRecipient& recipient : report.recipients)
            got << describe(recipient);
        QCOMPARE(got, recipients);
        // Calling first() is allowed here because the comparison above has passed and every row
        // expects one recipient.
        QVERIFY2(report.recipients.first().diagnostic.contains(diagnostic),
                 qPrintable(report.recipients.first().diagnostic));
    }

    void notBounces_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("a reply with numbers and a quoted Message-ID") << fixture("not-a-bounce.eml");
        QTest::newRow("an automatic reply") << fixture("out-of-office.eml");
        // The length is given because the data starts with a zero byte; without it the array would
        // end there and repeat the empty case.
        QTest::newRow("not a message at all") << QByteArray("\x00\x01 garbage", 10);
        QTest::newRow("empty") << QByteArray();
    }

    void notBounces()
    {
        QFETCH(QByteArray, message);
        QVERIFY(!readBounce(message).isBounce);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("person"); ///< who the match names, empty for none

        QTest::newRow("standard report, address matches with the domain in other case") << "dsn-two-recipients.eml"
                                                                                        << "Gone@example.com";
        QTest::newRow("standard report about someone else than the message's person") << "dsn-failed.eml" << QString();
        QTest::newRow("plain text naming one other address (a forward)") << "exim.eml"
                                                                         << "forwarder@example.org";
        QTest::newRow("a message this run did not send") << "qmail.eml" << QString();
    }

    void matching()
    {
        QFETCH(QString, file);
        QFETCH(QString, person);
        // Message-IDs lead to the address each message was sent to. The ID in qmail.eml,
        // run1.person4, is left out for the last row.
        const QHash<QString, QString> sent = {
            {"run1.person1@example.org", "someone.else@example.com"},
            {"run1.person3@example.org", "Gone@example.com"},
            {"run1.person5@example.org", "forwarder@example.org"},
        };
        const std::optional<BounceMatch> match = matchBounce(readBounce(fixture(file)), sent);
        // No match becomes an empty string, the value such rows expect.
        QCOMPARE(match ? match->address : QString(), person);
        if (match)
            QCOMPARE(match->recipient.kind, BouncedRecipient::Kind::Failed);
    }
};

// Needs no display, since no GUI application object is created.
QTEST_GUILESS_MAIN(TestBounceReport)
#include "tst_bouncereport.moc"
