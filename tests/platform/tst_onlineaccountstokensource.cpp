/*
 * Tests how OAuth2 access tokens are obtained from GNOME Online Accounts, with FakeOnlineAccounts
 * in place of the real service. A test starts the fake with a list of accounts, builds a token
 * source for a sender address and fetches through the helper below, which turns the callback into
 * a return value. The fake records its token requests, which shows when the source asked the
 * service and when it used the token it still had.
 */
#include "FakeOnlineAccounts.h"
#include "OnlineAccountsTokenSource.h"

#include <QTest>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Runs the event loop until the source calls back, so that the tests can read as plain sequences.
AccessTokenSource::Answer fetch(OnlineAccountsTokenSource& source)
{
    // Stays empty until the callback runs, which keeps "not called" apart from an answer that
    // carries an error.
    std::optional<AccessTokenSource::Answer> answer;
    // The source gets 10 seconds and the wait below 15, so a timeout reported by the source itself
    // arrives first, with its own reason.
    source.fetch(10s, [&](const AccessTokenSource::Answer& a) { answer = a; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 15'000))
        return {{}, QStringLiteral("no answer"), {}};
    return *answer;
}

} // namespace

class TestOnlineAccountsTokenSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without the service the source is unavailable, says so, and a fetch gives that reason
    // instead of waiting for a bus call that cannot be answered.
    void unavailableWithoutTheService()
    {
        // No fake is started in this test, so the source finds no service to talk to.
        OnlineAccountsTokenSource source(QStringLiteral("ann@gmail.com"));
        const auto availability = source.availability();
        QVERIFY(!availability.available);
        QVERIFY2(availability.explanation.contains("GNOME Online Accounts"), qPrintable(availability.explanation));
        const auto answer = fetch(source);
        QVERIFY(!answer);
        QCOMPARE(answer.error, availability.explanation);
    }

    // The account is the one whose mail address is the sender's, as an address compares: case and
    // the domain's Unicode or ASCII form aside; accounts without OAuth2 or with mail off are passed by.
    void findsTheSendersAccount_data()
    {
        // A row has either a token or a problem. Empty problem text is contained in any error, so
        // that check only bites in the rows that must fail.
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("token"); // empty: no account matches
        QTest::addColumn<QString>("problem");
        QTest::newRow("exact") << "ann@gmail.com"
                               << "token-ann"
                               << "";
        QTest::newRow("case aside") << "Ann@GMail.com"
                                    << "token-ann"
                                    << "";
        QTest::newRow("unicode domain") << "dora@bücher.example"
                                        << "token-dora"
                                        << "";
        QTest::newRow("password account only") << "bob@example.org"
                                               << ""
                                               << "Add it in Settings ▸ Online Accounts";
        QTest::newRow("mail turned off") << "carol@outlook.com"
                                         << ""
                                         << "has mail turned off";
        // The reason names the sender, so the user sees which address has no account.
        QTest::newRow("no account") << "eve@gmail.com"
                                    << ""
                                    << "no online account for eve@gmail.com";
    }
    void findsTheSendersAccount()
    {
        QFETCH(QString, sender);
        QFETCH(QString, token);
        QFETCH(QString, problem);
        FakeOnlineAccounts service;
        // bob has a password account and stands first, so taking the first account without looking
        // would fail. dora is stored with the ASCII domain while her row asks with the Unicode
        // one.
        QVERIFY(service.start({
            account("bob", "bob@example.org", "token-bob", {{"oauth2", false}}),
            account("ann", "ann@gmail.com", "token-ann"),
            account("carol", "carol@outlook.com", "token-carol", {{"mail_disabled", true}}),
            account("dora", "dora@xn--bcher-kva.example", "token-dora"),
        }));
        OnlineAccountsTokenSource source(sender);
        QVERIFY(source.availability().available);
        const auto answer = fetch(source);
        QCOMPARE(answer.accessToken, token);
        QVERIFY2(answer.error.contains(problem), qPrintable(answer.error));
        // The service is asked for a token just when one is expected: an account that is passed by
        // must not cause a request.
        QVERIFY2(service.tokenRequests().isEmpty() == token.isEmpty(), qPrintable(service.tokenRequests().join(u',')));
    }

    // A token is given again until it expires or the server refuses it; then the service is asked.
    void asksAgainAfterExpiryOrForget()
    {
        FakeOnlineAccounts service;
        // The token lives for three seconds, long enough for two fetches in a row and short enough
        // to wait for its end.
        QVERIFY(service.start({account("ann", "ann@gmail.com", "token-ann", {{"expires_in", 3}})}));
        OnlineAccountsTokenSource source(QStringLiteral("ann@gmail.com"));
        QVERIFY(fetch(source));
        const auto again = fetch(source);
        QCOMPARE(again.accessToken, QStringLiteral("token-ann"));
        QVERIFY(again.expires.isValid());
        // Two fetches, one request: the second was answered with the token kept from the first.
        QCOMPARE(service.tokenRequests().size(), 1);
        // A little more than the three seconds, so the kept token has expired.
        QTest::qWait(3100);
        QVERIFY(fetch(source));
        QCOMPARE(service.tokenRequests().size(), 2);
        // The token fetched just before is still fresh, so the third request can only come from
        // forget().
        source.forget();
        QVERIFY(fetch(source));
        QCOMPARE(service.tokenRequests().size(), 3);
    }

    void serviceErrorIsTheReason()
    {
        FakeOnlineAccounts service;
        // The account exists and matches, but the fake refuses its token request with this error.
        QVERIFY(service.start({account("ann", "ann@gmail.com", "", {{"fail", "NotAuthorized"}})}));
        OnlineAccountsTokenSource source(QStringLiteral("ann@gmail.com"));
        const auto answer = fetch(source);
        QVERIFY(!answer);
        // The reason has to carry both the account and the text of the service, so the user knows
        // which login to renew.
        QVERIFY2(answer.error.contains("ann@gmail.com") && answer.error.contains("credentials expired"),
                 qPrintable(answer.error));
    }
};

QTEST_GUILESS_MAIN(TestOnlineAccountsTokenSource)
#include "tst_onlineaccountstokensource.moc"
