/*
 * Checks that raw error texts become the sentences a user is meant to read. A table pairs an
 * original text with its expected words, and one test body passes the original to
 * systemErrorInOwnWords and compares the result. The texts are literals, so no connection is
 * opened and no certificate is needed. To cover another text, add a row; the test body stays as it
 * is.
 */
#include "SystemErrorText.h"

#include <QTest>

// The texts the socket layer, the resolver and OpenSSL give, as POCO's exceptions and OpenSSL's
// verification callback word them, and the words the user reads instead.
class TestSystemErrorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this table by its name, the test's own plus _data. It runs once, and
    // ownWords() then runs for each row, so a failure is reported under the row's name.
    void ownWords_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("words"); // empty: shown as it came

        // Words shared by several rows are kept once, so that rewording a sentence in the
        // converter needs one change here.
        const QString refused =
            QStringLiteral("the server refused the connection (check the server's address and port)");
        const QString unknownName = QStringLiteral("no server of that name is known (check its spelling)");
        const QString offline = QStringLiteral("the network cannot be reached (is this computer online?)");
        const QString untrusted = QStringLiteral("the server's certificate is signed by nobody this computer trusts");
        const QString late = QStringLiteral("the server did not answer in time");
        const QString broken = QStringLiteral("the server broke off the connection");

        // The address after the colon must not reach the expected words: a match on the whole text
        // would miss this row.
        QTest::newRow("refused") << "Connection refused: 127.0.0.1:2525" << refused;
        // The same reason in lower case and without an address, so matching may not depend on
        // case.
        QTest::newRow("refused, other case") << "connection refused" << refused;
        QTest::newRow("host not found") << "Host not found: smtp.example.invalid" << unknownName;
        QTest::newRow("resolver's own words") << "Name or service not known" << unknownName;
        QTest::newRow("no address") << "No address found: mail.example.org"
                                    << "the server's name has no address";
        QTest::newRow("resolver down") << "Temporary DNS error while resolving: smtp.example.org"
                                       << "the name could not be looked up (is this computer online?)";
        QTest::newRow("net unreachable, POCO") << "Net unreachable: 10.1.2.3:587" << offline;
        QTest::newRow("net unreachable, strerror") << "Network is unreachable" << offline;
        // An unreachable host gets other words than an unreachable network above: there the user's
        // own connection is in doubt, here the way to one server.
        QTest::newRow("host unreachable") << "Host unreachable: 10.1.2.3:587"
                                          << "there is no route to the server";
        QTest::newRow("no route") << "No route to host"
                                  << "there is no route to the server";
        QTest::newRow("timeout, POCO") << "Timeout" << late;
        QTest::newRow("timed out, strerror") << "Connection timed out" << late;
        QTest::newRow("reset") << "Connection reset by peer" << broken;
        QTest::newRow("broken pipe") << "I/O error: Broken pipe" << broken;
        QTest::newRow("aborted here") << "Software caused connection abort"
                                      << "the connection was broken off on this computer";
        // The reason stands behind a prefix and an error code, so it has to be found inside the
        // text and not just at its start.
        QTest::newRow("verify failed, POCO") << "SSL Exception: error:0A000086:SSL routines::certificate verify failed"
                                             << "the server's certificate could not be verified";
        // OpenSSL names the fault before the generic failure: the particular words win.
        QTest::newRow("expired, with the generic failure") << "certificate verify failed: certificate has expired"
                                                           << "the server's certificate has expired";
        QTest::newRow("not yet valid") << "certificate is not yet valid"
                                       << "the server's certificate is not valid yet";
        // The hyphen differs between the two spellings, so both need a row; the second also has
        // words after "certificate".
        QTest::newRow("self-signed, OpenSSL 3") << "self-signed certificate" << untrusted;
        QTest::newRow("self signed, OpenSSL 1.1") << "self signed certificate in certificate chain" << untrusted;
        QTest::newRow("unknown issuer") << "unable to get local issuer certificate" << untrusted;
        QTest::newRow("plain port spoken to in TLS")
            << "SSL Exception: error:0A00010B:SSL routines::wrong version number"
            << "the server does not answer in TLS on this port (check the port number)";
        QTest::newRow("no common cipher") << "SSL Exception: error:0A000410:SSL routines::sslv3 alert handshake failure"
                                          << "the server and Vemko have no TLS version or cipher in common";
        QTest::newRow("old TLS only") << "SSL Exception: error:0A000102:SSL routines::unsupported protocol"
                                      << "the server offers only an old TLS version that is no longer safe";
        // An end of file while reading has a sentence of its own, not the one for a reset
        // connection.
        QTest::newRow("eof in handshake") << "SSL Exception: error:0A000126:SSL routines::unexpected eof while reading"
                                          << "the server closed the connection unexpectedly";
        // A text without known words must give an empty result, not a guess.
        QTest::newRow("unknown text") << "Invalid argument"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void ownWords()
    {
        // Names and types here must agree with the addColumn calls, or the fetch fails when the
        // test runs.
        QFETCH(QString, original);
        QFETCH(QString, words);
        QCOMPARE(systemErrorInOwnWords(original), words);
    }
};

// The guiless main makes a QCoreApplication, so the test runs without a display. The moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSystemErrorText)
#include "tst_systemerrortext.moc"
