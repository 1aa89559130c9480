// GMime declares members named "signals": it comes before any Qt header.
#include <gmime/gmime.h>

#include "FlowedText.h"
#include "Mailing.h"
#include "MessageComposer.h"
#include "Preferences.h"
#include "SendJournal.h"
#include "SettingException.h"
#include "UnsubscribeRequests.h"
#include "UnsubscribeToken.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The unsubscribe token and the copies of a message, as a recipient's mail program reads them:
// each message is composed as it goes out and parsed back with GMime.

namespace {

/// A message as GMime reads it: its headers by name, and each leaf part's type and decoded text.
struct Parsed
{
    // Owned by the object and released in the destructor. It is null when GMime could not parse
    // the bytes; header(), hasHeader() and addresses() hand it to GMime without looking, so they
    // need a parsed message.
    GMimeMessage* message = nullptr;
    QList<std::pair<QString, QString>> parts; // "text/plain" -> text

    explicit Parsed(const QByteArray& bytes)
    {
        GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        message = g_mime_parser_construct_message(parser, nullptr);
        g_object_unref(parser);
        g_object_unref(stream);
        if (message)
            g_mime_message_foreach(message, &Parsed::collect, this);
    }
    ~Parsed()
    {
        if (message)
            g_object_unref(message);
    }
    // A copy would hold the same message pointer, and both destructors would give up the one
    // reference.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // Static because GMime takes a plain C callback; the object comes back through the last
    // argument. Multipart containers and parts that are not text are passed over, so parts lists
    // the text parts in the order of the message.
    static void collect(GMimeObject*, GMimeObject* part, gpointer self)
    {
        if (!GMIME_IS_TEXT_PART(part))
            return;
        // GMime hands over ownership of both strings, so they are copied into QStrings before
        // being freed.
        char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        static_cast<Parsed*>(self)->parts.append({QString::fromUtf8(type), QString::fromUtf8(text)});
        g_free(type);
        g_free(text);
    }

    // simplified() turns the line breaks and blanks of a folded header into single blanks, so that
    // a long header compares as one line. A missing header gives an empty string, the same as an
    // empty one; hasHeader() tells the two apart.
    QString header(const char* name) const
    {
        const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name);
        return value ? QString::fromUtf8(value).simplified() : QString();
    }
    bool hasHeader(const char* name) const { return g_mime_object_get_header(GMIME_OBJECT(message), name); }
    // Only mailboxes are listed, by bare address without the display name; groups are skipped. The
    // list stays with the message and is not freed here, and a null list gives an empty result.
    QStringList addresses(GMimeAddressType type) const
    {
        QStringList found;
        InternetAddressList* list = g_mime_message_get_addresses(message, type);
        for (int i = 0; list && i < internet_address_list_length(list); ++i) {
            InternetAddress* address = internet_address_list_get_address(list, i);
            if (INTERNET_ADDRESS_IS_MAILBOX(address))
                found << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        }
        return found;
    }
};

const QByteArray kKey(32, 'k');

// Fills in runId and unsubscribeKey by hand, which takeMessageHeaderSettings() would otherwise do.
// There is no web address, so a test that wants an https link has to set unsubscribeUrlTemplate
// itself.
Mailing mailingWithLink(ContentType type)
{
    Mailing mailing;
    mailing.subject = QStringLiteral("News");
    mailing.plainText = QStringLiteral("Hello {firstName}. To leave: {unsubscribe}");
    mailing.html = QStringLiteral("<p>Hello {firstName}. To leave: {unsubscribe}</p>");
    mailing.contentType = type;
    mailing.from = QStringLiteral("me@example.org");
    mailing.fromName = QStringLiteral("Me");
    mailing.addUnsubscribeLink = true;
    mailing.runId = QStringLiteral("abcdefgh");
    mailing.unsubscribeKey = kKey;
    return mailing;
}

MailingRecipient ann()
{
    Person person;
    person.firstName = QStringLiteral("Ann");
    person.emails = {QStringLiteral("ann@example.org")};
    person.primaryEmail = 0;
    return {QStringLiteral("ann@example.org"), QStringLiteral("Ann"), person};
}

} // namespace

class TestUnsubscribe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { g_mime_init(); }

    // The token names the run and the person to whoever holds the key, and to nobody else.
    void aTokenMapsBackToItsPersonAndRunOnly()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("unsubscribe.key"));
        const QByteArray key = UnsubscribeToken::installationKey(keyPath);
        QCOMPARE(key.size(), 32);
        QCOMPARE(UnsubscribeToken::installationKey(keyPath), key); // kept, not made anew
        // In Qt's permission flags the two low hex digits are those of the group and of everybody
        // else, so the key file must give neither of them access.
        QCOMPARE(QFile(keyPath).permissions() & 0x0077, QFileDevice::Permissions());

        const QString run = UnsubscribeToken::newRunId();
        QVERIFY(run != UnsubscribeToken::newRunId());
        // Made from mixed case and a Unicode domain, then checked against lower case and the xn--
        // form of the same domain: the spellings must be brought to one before the key is applied,
        // or the person would not be recognised.
        const QString token = UnsubscribeToken::make(key, run, QStringLiteral("Ann@Bücher.example"));
        QVERIFY(!token.contains(QStringLiteral("ann"), Qt::CaseInsensitive));
        QVERIFY(UnsubscribeToken::matches(key, token, QStringLiteral("ann@xn--bcher-kva.example")));
        QVERIFY(!UnsubscribeToken::matches(key, token, QStringLiteral("bob@bücher.example")));
        QVERIFY(!UnsubscribeToken::matches(QByteArray(32, 'x'), token, QStringLiteral("ann@bücher.example")));
        // The first 8 characters are the run id. Swapping them while keeping the rest must break
        // the match, which shows that the rest depends on the run as well as on the address.
        const QString otherRun = UnsubscribeToken::newRunId() + token.mid(8);
        QVERIFY(!UnsubscribeToken::matches(key, otherRun, QStringLiteral("ann@bücher.example")));

        // As a mail program sends it back, in a reply's subject, in any letter case.
        const QString subject = QStringLiteral("Re: UNSUBSCRIBE ") + token.toUpper() + QStringLiteral(" (was: News)");
        QCOMPARE(UnsubscribeToken::findIn(subject), QStringList{token});
        // The run id and the dash are in order here and only the second part is too short.
        // parse(), unlike findIn(), takes nothing around the token: one letter in front is enough
        // to refuse it.
        QVERIFY(UnsubscribeToken::findIn(QStringLiteral("unsubscribe abcdefgh-tooshort")).isEmpty());
        QVERIFY(!UnsubscribeToken::parse(QStringLiteral("x") + token));
    }

    // Requests pasted or dropped: a subject, an .eml whose subject only GMime can read (encoded
    // words), a token of a run no journal knows, a text with none; the people found join the list.
    void requestsAreMatchedAgainstTheJournals()
    {
        QTemporaryDir dir;
        Mailing mailing = mailingWithLink(ContentType::PlainText);
        QList<Person> queue;
        for (const char* address : {"ann@example.org", "bob@example.org", "cy@example.org"}) {
            Person person;
            person.emails = {QString::fromLatin1(address)};
            person.primaryEmail = 0;
            queue.append(person);
        }
        // The journal returned is a temporary and is gone at the end of the statement, before
        // anything looks for it in the folder. Its start carries the mailing and the queue, from
        // which a token is later traced to a person.
        QVERIFY(SendJournal::begin(dir.path(), mailing, QStringLiteral("Team"), queue));
        const QString bob = mailing.unsubscribeTokenFor(QStringLiteral("bob@example.org"));
        const QString cy = mailing.unsubscribeTokenFor(QStringLiteral("CY@example.org"));

        const QString eml = dir.filePath(QStringLiteral("request.eml"));
        QFile file(eml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The token stands only in the Base64 of the subject, not in the body, so the file yields
        // nothing unless the encoded word is decoded.
        file.write("From: cy@example.org\r\nTo: me@example.org\r\nSubject: =?utf-8?B?" +
                   QByteArray("unsubscribe " + cy.toUtf8()).toBase64() + "?=\r\n\r\nPlease.\r\n");
        file.close();
        Mailing other = mailing;
        // Eight characters like a real run id, so the token is well formed and ends up among the
        // unmatched, not among the texts without a token.
        other.runId = QStringLiteral("zzzzzzzz");
        const QString unknown = other.unsubscribeTokenFor(QStringLiteral("ann@example.org"));

        // Five requests with four fates: bob matches, cy matches through the file, the unknown run
        // is unmatched, one text has no token, and bob's second request in capitals adds no second
        // match.
        const UnsubscribeMatches found = matchUnsubscribeRequests(
            {QStringLiteral("unsubscribe ") + bob, readRequestFile(eml), QStringLiteral("Unsubscribe ") + unknown,
             QStringLiteral("please stop"), QStringLiteral("unsubscribe ") + bob.toUpper()},
            dir.path(), kKey);
        QStringList addresses;
        for (const UnsubscribeMatches::Match& match : found.matched)
            addresses << match.address;
        QCOMPARE(addresses, (QStringList{"bob@example.org", "cy@example.org"}));
        QCOMPARE(found.matched.first().subject, QStringLiteral("News"));
        QCOMPARE(found.unmatched, QStringList{unknown});
        QCOMPARE(found.withoutToken, 1);
        QVERIFY(matchUnsubscribeRequests({QStringLiteral("unsubscribe ") + bob}, dir.path(), QByteArray(32, 'x'))
                    .matched.isEmpty());

        // Bob is on the list already, so of the two matches only cy is added and the count is 1.
        DoNotMailList list = DoNotMailList::parse("bob@example.org\n");
        QCOMPARE(found.addTo(list, QDate(2027, 1, 3)), 1);
        QCOMPARE(list.find(QStringLiteral("cy@example.org"))->date, QDate(2027, 1, 3));
        QCOMPARE(list.find(QStringLiteral("cy@example.org"))->reason,
                 QStringLiteral("asked to unsubscribe from \"News\""));
    }

    // What Send takes from the preferences: the web address must be https with {token}, and
    // the Reply-To a valid address; anything else is a setting error, and nothing goes.
    void theSettingsAreCheckedAtSend_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<QString>("error"); // the setting error's name, empty for none
        QTest::newRow("mailto only") << ""
                                     << ""
                                     << "";
        QTest::newRow("https with token") << "https://lists.example.org/u/{token}"
                                          << "help@example.org"
                                          << "";
        QTest::newRow("http") << "http://lists.example.org/u/{token}"
                              << ""
                              << "BadUnsubscribeUrl";
        QTest::newRow("no token") << "https://lists.example.org/u"
                                  << ""
                                  << "BadUnsubscribeUrl";
        QTest::newRow("no host") << "https:///u/{token}"
                                 << ""
                                 << "BadUnsubscribeUrl";
        QTest::newRow("blank in address") << "https://lists.example.org/u {token}"
                                          << ""
                                          << "BadUnsubscribeUrl";
        // The web address is empty here, which is allowed, so the error can only come from the
        // Reply-To.
        QTest::newRow("bad Reply-To") << ""
                                      << "help at example.org"
                                      << "BadReplyTo";
    }
    void theSettingsAreCheckedAtSend()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, replyTo);
        QFETCH(QString, error);
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.conf")), nullptr);
        preferences.setValue(PreferenceKeys::addUnsubscribeLink, true);
        preferences.setValue(PreferenceKeys::unsubscribeUrlTemplate, urlTemplate);
        preferences.setValue(PreferenceKeys::replyToEmail, replyTo);
        Mailing mailing;
        // Stays null when nothing is thrown, which QCOMPARE takes as equal to the empty text of
        // the good rows. Another type of exception is not caught here and fails the test.
        QString raised;
        try {
            mailing.takeMessageHeaderSettings(preferences);
        } catch (const SettingException& e) {
            raised = e.name();
        }
        QCOMPARE(raised, error);
        // With the link switched on and the settings good, the mailing must come away with what a
        // token needs: a run id of 8 characters and a key of 32 bytes.
        if (error.isEmpty()) {
            QCOMPARE(mailing.runId.size(), 8);
            QCOMPARE(mailing.unsubscribeKey.size(), 32);
        }
    }

    // The headers in every content type, and the tag: the URL or mailto address in plain text, a
    // link in HTML; the https address first, with one-click unsubscribing beside it.
    void headersAndTagInEveryContentType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<bool>("mailtoOnly");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("plain") << int(ContentType::PlainText) << false << false << QStringList{"text/plain"};
        QTest::newRow("html") << int(ContentType::Html) << false << false << QStringList{"text/html"};
        QTest::newRow("html+alternative")
            << int(ContentType::Html) << true << false << QStringList{"text/plain", "text/html"};
        QTest::newRow("plain, mailto only")
            << int(ContentType::PlainText) << false << true << QStringList{"text/plain"};
    }
    void headersAndTagInEveryContentType()
    {
        QFETCH(int, type);
        QFETCH(bool, alternative);
        QFETCH(bool, mailtoOnly);
        QFETCH(QStringList, types);
        Mailing mailing = mailingWithLink(ContentType(type));
        mailing.plainAlternative = alternative;
        if (!mailtoOnly)
            mailing.unsubscribeUrlTemplate = QStringLiteral("https://lists.example.org/leave?t={token}&l=news");
        const QString token = mailing.unsubscribeTokenFor(QStringLiteral("ann@example.org"));
        QVERIFY(UnsubscribeToken::matches(kKey, token, QStringLiteral("ann@example.org")));
        const QString mailto = QStringLiteral("mailto:me@example.org?subject=unsubscribe%20") + token;
        const QString url = QStringLiteral("https://lists.example.org/leave?t=%1&l=news").arg(token);

        const Parsed parsed(composeMessage(mailing.requestFor(ann(), {})));
        QVERIFY(parsed.message);
        if (mailtoOnly) {
            QCOMPARE(parsed.header("List-Unsubscribe"), u'<' + mailto + u'>');
            QVERIFY(!parsed.hasHeader("List-Unsubscribe-Post"));
        } else {
            // arg() with both strings fills the markers in one pass, so the %20 inside mailto is
            // not taken for a marker.
            QCOMPARE(parsed.header("List-Unsubscribe"), QStringLiteral("<%1>, <%2>").arg(url, mailto));
            QCOMPARE(parsed.header("List-Unsubscribe-Post"), QStringLiteral("List-Unsubscribe=One-Click"));
        }
        // The ampersand in the web address matters for the HTML part, where it must be escaped
        // both in the href and in the visible text; the plain part has it bare.
        const QString target = mailtoOnly ? mailto : url;
        QStringList got;
        for (const auto& [partType, text] : parsed.parts) {
            got << partType;
            // The plain part is flowed: a long link may start a line of its own after a soft break.
            if (partType == QLatin1String("text/plain"))
                QVERIFY2(unflowedText(QString(text).remove(QLatin1Char('\r')))
                             .contains(QStringLiteral("To leave: ") + target),
                         qPrintable(text));
            else
                QVERIFY2(text.contains(QStringLiteral("To leave: <a href=\"%1\">%1</a>").arg(target.toHtmlEscaped())),
                         qPrintable(text));
        }
        // The order counts: among alternatives MIME puts the preferred one last, so plain text
        // comes before HTML.
        QCOMPARE(got, types);
    }

    void withoutTheLinkThereIsNoHeaderAndTheTagGoes()
    {
        Mailing mailing = mailingWithLink(ContentType::PlainText);
        // The run id and key are still set, so the switch alone takes the header away. The tag is
        // replaced by nothing and the words before it stay; trimmed() removes the blank left after
        // the colon.
        mailing.addUnsubscribeLink = false;
        const Parsed parsed(composeMessage(mailing.requestFor(ann(), {})));
        QVERIFY(!parsed.hasHeader("List-Unsubscribe"));
        QCOMPARE(parsed.parts.value(0).second.trimmed(), QStringLiteral("Hello Ann. To leave:"));
    }

    // A list's columns under their German and French names; BCC is in no header at all, and a
    // person's Reply-To wins over the mailing's.
    void copiesGoIntoTheirHeadersAndBccIntoNone_data()
    {
        QTest::addColumn<QStringList>("headers"); // CC, BCC, Reply-To
        QTest::newRow("English") << QStringList{"CC", "BCC", "Reply-To"};
        QTest::newRow("German") << QStringList{"Kopie", "Blindkopie", "Antwort an"};
        QTest::newRow("French") << QStringList{"Copie", "Cci", "Répondre à"};
    }
    void copiesGoIntoTheirHeadersAndBccIntoNone()
    {
        QFETCH(QStringList, headers);
        Mailing mailing = mailingWithLink(ContentType::PlainText);
        mailing.replyTo = QStringLiteral("office@example.org");
        MailingRecipient recipient = ann();
        // The first cell holds two addresses divided by a semicolon, and a comma inside a quoted
        // name: splitting at the comma would tear that name apart.
        recipient.person.fields = {
            {headers.at(0), QStringLiteral("\"Smith, Bob\" <bob@example.org>; carol@example.org")},
            {headers.at(1), QStringLiteral("hidden@example.org")},
            {headers.at(2), QStringLiteral("Help <help@example.org>")}};
        const DeliveryRequest request = mailing.requestFor(recipient, {});
        // The blind copy's address travels in the request, not in the message. The search over the
        // raw bytes covers body and headers alike, so it would be noticed under whatever header it
        // stood.
        QCOMPARE(request.bcc, QStringList{"hidden@example.org"});
        const QByteArray bytes = composeMessage(request);
        QVERIFY(!bytes.contains("hidden"));
        const Parsed parsed(bytes);
        QCOMPARE(parsed.addresses(GMIME_ADDRESS_TYPE_CC), (QStringList{"bob@example.org", "carol@example.org"}));
        QCOMPARE(parsed.addresses(GMIME_ADDRESS_TYPE_REPLY_TO), QStringList{"help@example.org"});
        QVERIFY(parsed.addresses(GMIME_ADDRESS_TYPE_BCC).isEmpty());

        // A new ann() without any fields, so the mailing's own Reply-To is used and there is no
        // CC.
        const Parsed plain(composeMessage(mailing.requestFor(ann(), {})));
        QCOMPARE(plain.addresses(GMIME_ADDRESS_TYPE_REPLY_TO), QStringList{"office@example.org"});
        QVERIFY(plain.addresses(GMIME_ADDRESS_TYPE_CC).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUnsubscribe)
#include "tst_unsubscribe.moc"
