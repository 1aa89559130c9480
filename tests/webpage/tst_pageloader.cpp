/*
 * Drives a PageLoader against a small HTTP server started as a child process, and checks the
 * outcome, the status texts and the requests the server really received. The server prints its
 * port first and then one line per request, so its output serves as proof of what was or was not
 * fetched. It runs for the whole test case, while the loader is made anew for each test. Most
 * tests go through the fetch() helper, which turns the asynchronous finished signal into a return
 * value; a few call redirectProblem(), relinkDownloadedPage() or preparePage() directly, without a
 * network.
 */
#include "PageLoader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using Kind = PageOutcome::Kind;

namespace {

/// The whole document that the cleaner writes for a body of plain markup.
QString document(const QString& body)
{
    return QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>");
}

} // namespace

/// Fetching and relinking a page against a real HTTP server on the loopback interface, within the
/// loader's limits: size, deadline and redirects.
class TestPageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function and each data row, whereas initTestCase() runs once for all
    // of them.
    void init();

    void addressInCapitals();
    void noPageForOtherFields_data();
    void noPageForOtherFields();
    void failures_data();
    void failures();
    void pagesUpToTheLimit_data();
    void pagesUpToTheLimit();
    void redirects_data();
    void redirects();
    void redirectProblems_data();
    void redirectProblems();
    void cancelledFetchNeverAnswers();
    void newFetchReplacesTheOneUnderWay();
    void latin1PageDecodedAsMacRoman();
    void pageCutAtNul();
    void longAddressRelinkedAgainstItsDirectory();
    void sendPressedTwice();
    void relinkedPageNotUtf8();
    void preparedPageRelinkedThenCleaned();

private:
    // An address on the test server. It is valid only after initTestCase() has read the port.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    /// The loader's answer to the field, waited for in the event loop.
    PageOutcome fetch(const QString& field);
    /// The request lines the server has logged since the last call.
    QStringList requests();

    QProcess m_server;
    int m_port = 0;
    // Server output that has been read but not yet handed out by requests().
    QByteArray m_log;
    // Status texts from the current loader in order, gathered across all fetches of one test.
    QStringList m_status;
    // Replaced in init(), so a time limit, size limit or scope rule set by one test does not reach
    // the next.
    std::unique_ptr<PageLoader> m_loader;
};

// Starts the server and learns its port from the first line it prints, so no fixed port has to be
// free.
void TestPageLoader::initTestCase()
{
    m_server.start(QStringLiteral(VEMKO_TEST_PYTHON), {QStringLiteral(VEMKO_PAGE_SERVER)});
    QVERIFY(m_server.waitForStarted());
    // A read may bring only part of the line, so this goes on until a line break has arrived. Each
    // wait may take up to ten seconds.
    while (!m_log.contains('\n')) {
        QVERIFY2(m_server.waitForReadyRead(10000), "the page server did not start");
        m_log += m_server.readAllStandardOutput();
    }
    const qsizetype lineEnd = m_log.indexOf('\n');
    const QByteArray first = m_log.left(lineEnd);
    // Takes the port line out of the log. Left in, it would be counted as a request.
    m_log.remove(0, lineEnd + 1);
    QVERIFY(first.startsWith("PORT "));
    // Skips the five characters of "PORT ". Text that is no number gives 0, which the next check
    // refuses.
    m_port = first.mid(5).toInt();
    QVERIFY(m_port > 0);
}

void TestPageLoader::cleanupTestCase()
{
    // Closes the server's standard input and leaves it five seconds to end by itself before it is
    // killed.
    m_server.closeWriteChannel();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
}

void TestPageLoader::init()
{
    // Throws away request lines left over from the test before, so that the counts start from
    // nothing.
    requests();
    m_status.clear();
    m_loader = std::make_unique<PageLoader>([this](const QString& text) { m_status << text; });
}

// Runs one fetch to its end and insists on exactly one answer. May be called more than once in a
// test, on the same loader.
PageOutcome TestPageLoader::fetch(const QString& field)
{
    std::optional<PageOutcome> answer;
    int answers = 0;
    // The lambda holds references to local variables, so the connection must not outlive this
    // call.
    connect(m_loader.get(), &PageLoader::finished, this, [&](const PageOutcome& outcome) {
        answer = outcome;
        ++answers;
    });
    m_loader->fetch(field);
    // The answer always comes from the event loop, never from inside fetch().
    if (answer)
        qWarning("answered inside fetch()");
    // Thirty seconds is well above the longest limit the tests set, ten seconds, so a working
    // loader reports its own timeout first.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        qWarning("no answer");
    // Gives the event loop one more turn, so that a second answer already queued is counted too.
    QTest::qWait(0);
    // Cuts the connection made above before its locals go out of scope. Without this, the next
    // fetch would write to dead variables. A QSignalSpy on the loader is a receiver of its own and
    // keeps working.
    m_loader->disconnect(this);
    // No answer, or several, becomes a failure with its own reason, which the callers' comparisons
    // do not match. It also keeps the empty optional from being read below.
    if (answers != 1)
        return PageOutcome::failed(QStringLiteral("%1 answers").arg(answers));
    return *answer;
}

QStringList TestPageLoader::requests()
{
    // The log line travels through a pipe and may lag behind the answer, so this waits up to 200
    // ms. Running out of time is normal when no request was made, so the result is ignored.
    m_server.waitForReadyRead(200);
    m_log += m_server.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(m_log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    m_log.clear();
    return lines;
}

// The page is requested at the address in lower case, but its links are resolved against the
// address as typed: the image ends up under /DIR/, while the server saw /dir/page.html.
void TestPageLoader::addressInCapitals()
{
    const QString typed = QStringLiteral("HTTP://127.0.0.1:%1/DIR/PAGE.HTML").arg(m_port);
    const QString lowered = url(QStringLiteral("/dir/page.html"));

    QSignalSpy loading(m_loader.get(), &PageLoader::loadingChanged);
    const PageOutcome outcome = fetch(typed);
    QCOMPARE(outcome.kind, Kind::Page);
    QCOMPARE(outcome.page,
             document(QStringLiteral("<img src=\"http://127.0.0.1:%1/DIR/img/logo.gif\"> caf\u00e9").arg(m_port)));
    QCOMPARE(m_status,
             QStringList({QStringLiteral("Downloading \"%1\"").arg(lowered), QStringLiteral("Relinking web page...")}));
    QCOMPARE(requests(), QStringList{QStringLiteral("GET /dir/page.html")});
    // One change when loading begins and one when it ends.
    QCOMPARE(loading.size(), 2);
    QVERIFY(!m_loader->isLoading());
}

// Fields that do not name a web page. They are no error: the outcome is NoPage, with no status
// text and no request.
void TestPageLoader::noPageForOtherFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("empty") << QString();
    QTest::newRow("file path") << QStringLiteral("/home/me/page.html");
    QTest::newRow("file URL") << QStringLiteral("file:///home/me/page.html");
    QTest::newRow("ftp") << QStringLiteral("ftp://host/page.html");
    QTest::newRow("scheme only in part") << QStringLiteral("http:/host/page.html");
    // The field is not trimmed, so a blank in front already makes it something else.
    QTest::newRow("leading space") << QStringLiteral(" http://host/page.html");
}

void TestPageLoader::noPageForOtherFields()
{
    QFETCH(QString, field);
    QVERIFY(!PageLoader::namesWebPage(field));
    QCOMPARE(fetch(field).kind, Kind::NoPage);
    QVERIFY(m_status.isEmpty());
    QVERIFY(requests().isEmpty());
}

void TestPageLoader::failures_data()
{
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    // With no port given, the system picks a free one. Closing the probe afterwards leaves a port
    // that refuses connections.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("reason");   ///< a pattern
    QTest::addColumn<int>("requestCount"); ///< as the server logged them

    // The text differs by how the excess was noticed: this one when the bytes received pass the
    // limit, the next when the server declares the size beforehand.
    const QString over = QStringLiteral("^the page is larger than the limit of 100\\.0 kB$");
    const QString declared = QStringLiteral("^the page is %1, more than the limit of 100\\.0 kB$");
    QTest::newRow("nothing listens") << QStringLiteral("http://127.0.0.1:%1/page.html").arg(closedPort) << 10000
                                     << QStringLiteral("^Connection refused$") << 0;
    QTest::newRow("not found") << url(QStringLiteral("/missing.html")) << 10000
                               << QStringLiteral("^the server answered 404 Not Found$") << 1;
    // The limit of 300 ms is reported as 1 s, since the message rounds up to whole seconds.
    QTest::newRow("no answer in time") << url(QStringLiteral("/slow.html")) << 300
                                       << QStringLiteral("^no answer within 1 s$") << 1;
    // The limit covers the whole transfer: a server that has begun to answer does not escape it.
    QTest::newRow("stalls inside the page")
        << url(QStringLiteral("/stall")) << 300 << QStringLiteral("^no answer within 1 s$") << 1;
    QTest::newRow("3 GB by its Content-Length")
        << url(QStringLiteral("/huge")) << 10000 << declared.arg(QStringLiteral("3 GB")) << 1;
    QTest::newRow("endless, chunked") << url(QStringLiteral("/endless")) << 10000 << over << 1;
    // 102401 is 100 * 1024 + 1, the smallest page that is too large.
    QTest::newRow("past the limit, no length") << url(QStringLiteral("/stream?n=102401")) << 10000 << over << 1;
    // One byte too many still rounds to 100.0 kB, so the message shows the same figure for the
    // page and for the limit.
    QTest::newRow("one byte over by its length")
        << url(QStringLiteral("/sized?n=102401")) << 10000 << declared.arg(QStringLiteral("100\\.0 kB")) << 1;
    // Eleven requests: the first one and the ten redirects that are followed. The next redirect
    // ends the fetch.
    QTest::newRow("redirects without end")
        << url(QStringLiteral("/loop")) << 10000 << QStringLiteral("^it redirects more than 10 times$") << 11;
    // Begins like a web address, so it is a failure and not NoPage, but without a host nothing can
    // be requested.
    QTest::newRow("no host") << QStringLiteral("http://") << 10000
                             << QStringLiteral("^http:// is not a valid web address$") << 0;
}

// Each failure must leave no partial page, no status text about relinking and a loader that is
// idle again.
void TestPageLoader::failures()
{
    QFETCH(QString, address);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);
    QFETCH(int, requestCount);
    m_loader->setTimeout(std::chrono::milliseconds(timeoutMs));
    // Must agree with the "100.0 kB" in the patterns and with the sizes asked of the server in the
    // rows.
    m_loader->setSizeLimit(100 * 1024);
    const PageOutcome outcome = fetch(address);
    QCOMPARE(outcome.kind, Kind::Failed);
    QVERIFY2(QRegularExpression(reason).match(outcome.reason).hasMatch(), qPrintable(outcome.reason));
    QVERIFY(outcome.page.isEmpty());
    // The address is shown in lower case. It is the only status, as relinking starts only once a
    // page has arrived.
    QCOMPARE(m_status, QStringList{QStringLiteral("Downloading \"%1\"").arg(address.toLower())});
    QCOMPARE(requests().size(), requestCount);
    QVERIFY(!m_loader->isLoading());
}

// A page of exactly the limit, 102400 bytes, is accepted. Together with the 102401 rows of
// failures_data() this pins the boundary for both ways of sending.
void TestPageLoader::pagesUpToTheLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("with its length") << QStringLiteral("/sized?n=102400");
    QTest::newRow("without a length") << QStringLiteral("/stream?n=102400");
}

void TestPageLoader::pagesUpToTheLimit()
{
    QFETCH(QString, path);
    m_loader->setSizeLimit(100 * 1024);
    const PageOutcome outcome = fetch(url(path));
    QCOMPARE(outcome.kind, Kind::Page);
    // The limit applies to the bytes downloaded. The finished page is longer than that, because of
    // the frame around it.
    QCOMPARE(outcome.page, document(QString(100 * 1024, QLatin1Char('a'))));
}

void TestPageLoader::redirects_data()
{
    QTest::addColumn<QString>("typedHost");
    QTest::addColumn<QString>("publicAddress"); ///< the loopback address judged public here; empty: none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("page"); ///< empty: refused
    QTest::addColumn<QStringList>("served");

    // The server listens on 127.0.0.1 and 127.0.0.2 alike. A public address cannot be had on this
    // machine, so one of them is judged public for a row; the other, and every name for it, keep
    // their real scope.
    const QString secret = QStringLiteral("<p>the internal service's answer</p>");
    // The reference resolves against /redirect, which gives /img/logo.gif. Against the final
    // /dir/page.html it would have been /dir/img/logo.gif.
    const QString relinked = QStringLiteral("<img src=\"%1\"> caf\u00e9").arg(url(QStringLiteral("/img/logo.gif")));
    // Relinked against the address typed, not the one the server redirected to.
    QTest::newRow("within a public host")
        << "127.0.0.1"
        << "127.0.0.1"
        << "/redirect" << relinked << QStringList{"GET /redirect", "GET /dir/page.html"};
    // Only the first request is served: the target is judged before it is contacted, not after its
    // answer has come back.
    QTest::newRow("public to 127.0.0.2") << "127.0.0.1"
                                         << "127.0.0.1"
                                         << "/to-secret" << QString() << QStringList{"GET /to-secret"};
    QTest::newRow("public to a name for loopback") << "127.0.0.2"
                                                   << "127.0.0.2"
                                                   << "/to-localhost" << QString() << QStringList{"GET /to-localhost"};
    // The user's own network may redirect within itself: the same server answers there.
    QTest::newRow("loopback to 127.0.0.2") << "127.0.0.1"
                                           << ""
                                           << "/to-secret" << secret << QStringList{"GET /to-secret", "GET /secret"};
    QTest::newRow("loopback to a name for loopback")
        << "127.0.0.2"
        << ""
        << "/to-localhost" << secret << QStringList{"GET /to-localhost", "GET /secret"};
}

// An empty page column means that the redirect must be refused, and an empty public address leaves
// the loader's own rule in place.
void TestPageLoader::redirects()
{
    QFETCH(QString, typedHost);
    QFETCH(QString, publicAddress);
    QFETCH(QString, path);
    QFETCH(QString, page);
    QFETCH(QStringList, served);
    if (!publicAddress.isEmpty())
        m_loader->setScopeOf([judged = QHostAddress(publicAddress)](const QHostAddress& address) {
            // Only the chosen address is treated as public; the rest get their real scope from
            // addressScope().
            return address == judged ? AddressScope::Public : addressScope(address);
        });
    const PageOutcome outcome = fetch(QStringLiteral("http://%1:%2%3").arg(typedHost).arg(m_port).arg(path));
    if (page.isEmpty()) {
        QCOMPARE(outcome.kind, Kind::Failed);
        QVERIFY2(outcome.reason.contains(QLatin1String("inside a private or local network")),
                 qPrintable(outcome.reason));
    } else {
        QCOMPARE(outcome.kind, Kind::Page);
        QCOMPARE(outcome.page, document(page));
    }
    // The decisive check for refused rows: an error message alone would not show that the internal
    // service was left alone.
    QCOMPARE(requests(), served);
}

// The rule on schemes alone, tested without a network. Going up to https or staying on it is
// allowed, going down to http is not, and a target that is not a web address is refused.
void TestPageLoader::redirectProblems_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("problem"); ///< empty: none
    QTest::newRow("http to https") << "http://a.example/"
                                   << "https://b.example/"
                                   << "";
    QTest::newRow("https to https") << "https://a.example/"
                                    << "https://b.example/x"
                                    << "";
    QTest::newRow("https to http") << "https://a.example/"
                                   << "http://a.example/"
                                   << "it redirects from https to http (http://a.example/)";
    // QUrl lowers the scheme when it parses, so capitals do not get around the comparison.
    QTest::newRow("HTTPS to http") << "HTTPS://a.example/"
                                   << "http://a.example/"
                                   << "it redirects from https to http (http://a.example/)";
    QTest::newRow("to a file") << "http://a.example/"
                               << "file:///etc/passwd"
                               << "it redirects to file:///etc/passwd, which is not a web address";
    QTest::newRow("to ftp") << "http://a.example/"
                            << "ftp://a.example/p"
                            << "it redirects to ftp://a.example/p, which is not a web address";
    QTest::newRow("to script") << "http://a.example/"
                               << "javascript:alert(1)"
                               << "it redirects to javascript:alert(1), which is not a web address";
}

void TestPageLoader::redirectProblems()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, problem);
    // No problem is an empty optional, which becomes the empty string used in the rows.
    QCOMPARE(redirectProblem(QUrl(from), QUrl(to)).value_or(QString()), problem);
}

// The fetch is cancelled after 100 ms and watched for another 600, past its limit of 400 ms, so
// neither the transfer nor its timer may still report.
void TestPageLoader::cancelledFetchNeverAnswers()
{
    int answers = 0;
    connect(m_loader.get(), &PageLoader::finished, this, [&] { ++answers; });
    m_loader->setTimeout(400ms);
    m_loader->fetch(url(QStringLiteral("/stall")));
    QVERIFY(m_loader->isLoading());
    QTest::qWait(100);
    m_loader->cancel();
    QVERIFY(!m_loader->isLoading());
    QTest::qWait(600); // past the deadline it had
    QCOMPARE(answers, 0);
    // Shows that the request had reached the server, so a fetch really under way was cancelled.
    QCOMPARE(requests(), QStringList{QStringLiteral("GET /stall")});
}

// The second fetch starts before control returns to the event loop. The first is dropped silently:
// one answer arrives in total, and it is for the later address.
void TestPageLoader::newFetchReplacesTheOneUnderWay()
{
    QList<PageOutcome> answers;
    connect(m_loader.get(), &PageLoader::finished, this, [&](const PageOutcome& outcome) { answers << outcome; });
    m_loader->fetch(url(QStringLiteral("/slow.html")));
    m_loader->fetch(url(QStringLiteral("/nul.html")));
    QTest::qWait(2000); // past the slow page's answer
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().page, document(QStringLiteral("<p>before</p>")));
}

// A byte that is no valid UTF-8 makes the loader fall back to Mac OS Roman, so the é of a Latin-1
// page is expected to come out as another letter.
void TestPageLoader::latin1PageDecodedAsMacRoman()
{
    // 0xE9 does not begin valid UTF-8 here; in Mac OS Roman it is "È".
    const PageOutcome outcome = fetch(url(QStringLiteral("/latin1.html")));
    QCOMPARE(outcome.kind, Kind::Page);
    QCOMPARE(outcome.page,
             document(QStringLiteral("<p>caf\u00c8</p><img src=\"%1\">").arg(url(QStringLiteral("/a.gif")))));
}

void TestPageLoader::pageCutAtNul()
{
    QCOMPARE(fetch(url(QStringLiteral("/nul.html"))).page, document(QStringLiteral("<p>before</p>")));
}

// The query takes no part in resolving: the directory is /dir/, and the result is short although
// the typed address has more than 300 characters.
void TestPageLoader::longAddressRelinkedAgainstItsDirectory()
{
    const QString typed = url(QStringLiteral("/dir/page.html?q=") + QString(300, QLatin1Char('q')));
    QCOMPARE(fetch(typed).page,
             document(QStringLiteral("<img src=\"%1\"> caf\u00e9").arg(url(QStringLiteral("/dir/img/logo.gif")))));
}

void TestPageLoader::sendPressedTwice()
{
    // Every Send fetches afresh: no cache between them.
    const QString address = url(QStringLiteral("/dir/page.html"));
    QCOMPARE(fetch(address).kind, Kind::Page);
    QCOMPARE(fetch(address).kind, Kind::Page);
    // Both status texts are there because the list is emptied between tests, not between fetches.
    QCOMPARE(m_status.count(QStringLiteral("Downloading \"%1\"").arg(address)), 2);
    QCOMPARE(requests(), QStringList({QStringLiteral("GET /dir/page.html"), QStringLiteral("GET /dir/page.html")}));
}

void TestPageLoader::relinkedPageNotUtf8()
{
    // The resolved address is cut at 255 bytes inside the last "é": the result is no UTF-8.
    QString reference;
    for (int i = 0; i < 120; ++i)
        reference += QChar(0xe9);
    const QString page = QStringLiteral("<a href=\"%1\">").arg(reference);
    // Half a character cannot be decoded, so the function returns no page at all.
    QVERIFY(!relinkDownloadedPage(QStringLiteral("http://host/dir/page.html"), page));
    // 100 times é makes 16 + 200 = 216 bytes, which fits, so the same kind of link is resolved
    // whole.
    const QString shorter = QStringLiteral("<a href=\"%1\">").arg(reference.left(100));
    QCOMPARE(relinkDownloadedPage(QStringLiteral("http://host/dir/page.html"), shorter),
             QStringLiteral("<a href=\"http://host/dir/%1\">").arg(reference.left(100)));
}

void TestPageLoader::preparedPageRelinkedThenCleaned()
{
    // Relinking comes first, so a javascript: link stays one for the cleaner to find.
    const QString page = QStringLiteral(
        "<script src=\"x.js\"></script><a href=\"javascript:go()\">go</a><img src=\"logo.gif\" onerror=\"go()\">");
    const std::optional<CleanedPage> prepared = preparePage(QStringLiteral("http://host/dir/page.html"), page);
    QVERIFY(prepared);
    QCOMPARE(prepared->html, document(QStringLiteral("<a>go</a><img src=\"http://host/dir/logo.gif\">")));
    // The cleaner does not count a relative address as remote. logo.gif is counted under "host"
    // only because relinking has already made it absolute.
    QCOMPARE(prepared->remoteImageHosts, QStringList{QStringLiteral("host")});
    QCOMPARE(prepared->remoteImages, 1);
}

// The loader needs an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPageLoader)
#include "tst_pageloader.moc"
