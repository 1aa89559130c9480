#include "PageLoader.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

/// The whole document that the cleaner writes for a body of plain markup.
QString document(const QString& body)
{
    return QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>");
}

} // namespace

/// Fetching and relinking a page against a real HTTP server on the loopback interface.
class TestPageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void addressInCapitals();
    void noPageForOtherFields_data();
    void noPageForOtherFields();
    void unreachableServer();
    void failedFetches_data();
    void failedFetches();
    void latin1PageDecodedAsMacRoman();
    void pageCutAtNul();
    void redirectFollowed();
    void longAddressRelinkedAgainstItsDirectory();
    void sendPressedTwice();
    void secondSendWhileLoadingRefused();
    void relinkedPageNotUtf8();
    void preparedPageRelinkedThenCleaned();

private:
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    /// The request lines the server has logged since the last call.
    QStringList requests();

    QProcess m_server;
    int m_port = 0;
    QByteArray m_log;
    QStringList m_status;
    std::unique_ptr<PageLoader> m_loader;
};

void TestPageLoader::initTestCase()
{
    m_server.start(QStringLiteral(VEMKO_TEST_PYTHON), {QStringLiteral(VEMKO_PAGE_SERVER)});
    QVERIFY(m_server.waitForStarted());
    while (!m_log.contains('\n')) {
        QVERIFY2(m_server.waitForReadyRead(10000), "the page server did not start");
        m_log += m_server.readAllStandardOutput();
    }
    const qsizetype lineEnd = m_log.indexOf('\n');
    const QByteArray first = m_log.left(lineEnd);
    m_log.remove(0, lineEnd + 1);
    QVERIFY(first.startsWith("PORT "));
    m_port = first.mid(5).toInt();
    QVERIFY(m_port > 0);
}

void TestPageLoader::cleanupTestCase()
{
    m_server.closeWriteChannel();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
}

void TestPageLoader::init()
{
    requests();
    m_status.clear();
    m_loader = std::make_unique<PageLoader>([this](const QString& text) { m_status << text; });
}

QStringList TestPageLoader::requests()
{
    m_server.waitForReadyRead(200);
    m_log += m_server.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(m_log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    m_log.clear();
    return lines;
}

void TestPageLoader::addressInCapitals()
{
    const QString typed = QStringLiteral("HTTP://127.0.0.1:%1/DIR/PAGE.HTML").arg(m_port);
    const QString lowered = url(QStringLiteral("/dir/page.html"));

    const std::optional<QString> page = m_loader->getWebPageOrFile(typed);
    QVERIFY(page);
    QCOMPARE(*page,
             document(QStringLiteral("<img src=\"http://127.0.0.1:%1/DIR/img/logo.gif\"> caf\u00e9").arg(m_port)));
    QCOMPARE(m_status,
             QStringList({QStringLiteral("Downloading \"%1\"").arg(lowered), QStringLiteral("Relinking web page...")}));
    QCOMPARE(requests(), QStringList{QStringLiteral("GET /dir/page.html")});
}

void TestPageLoader::noPageForOtherFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("empty") << QString();
    QTest::newRow("file path") << QStringLiteral("/home/me/page.html");
    QTest::newRow("file URL") << QStringLiteral("file:///home/me/page.html");
    QTest::newRow("ftp") << QStringLiteral("ftp://host/page.html");
    QTest::newRow("scheme only in part") << QStringLiteral("http:/host/page.html");
    QTest::newRow("leading space") << QStringLiteral(" http://host/page.html");
}

void TestPageLoader::noPageForOtherFields()
{
    QFETCH(QString, field);
    QVERIFY(!m_loader->getWebPageOrFile(field));
    QVERIFY(m_status.isEmpty());
    QVERIFY(requests().isEmpty());
}

void TestPageLoader::unreachableServer()
{
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    const QString typed = QStringLiteral("http://127.0.0.1:%1/Page.html").arg(port);
    const QString lowered = typed.toLower();
    QVERIFY(!m_loader->getWebPageOrFile(typed));
    QCOMPARE(m_status, QStringList({QStringLiteral("Downloading \"%1\"").arg(lowered),
                                    QStringLiteral("Could not download \"%1\"").arg(lowered)}));
    QVERIFY(!m_loader->isLoading());
}

void TestPageLoader::failedFetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("not found") << QStringLiteral("/missing.html") << 10000;
    QTest::newRow("timed out") << QStringLiteral("/slow.html") << 300;
}

void TestPageLoader::failedFetches()
{
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    m_loader->setTimeout(std::chrono::milliseconds(timeoutMs));
    QVERIFY(!m_loader->getWebPageOrFile(url(path)));
    QCOMPARE(m_status.size(), 2);
    QCOMPARE(m_status.last(), QStringLiteral("Could not download \"%1\"").arg(url(path)));
}

void TestPageLoader::latin1PageDecodedAsMacRoman()
{
    // 0xE9 does not begin valid UTF-8 here; in Mac OS Roman it is "È".
    const std::optional<QString> page = m_loader->getWebPageOrFile(url(QStringLiteral("/latin1.html")));
    QVERIFY(page);
    QCOMPARE(*page, document(QStringLiteral("<p>caf\u00c8</p><img src=\"%1\">").arg(url(QStringLiteral("/a.gif")))));
}

void TestPageLoader::pageCutAtNul()
{
    const std::optional<QString> page = m_loader->getWebPageOrFile(url(QStringLiteral("/nul.html")));
    QVERIFY(page);
    QCOMPARE(*page, document(QStringLiteral("<p>before</p>")));
}

void TestPageLoader::redirectFollowed()
{
    // Relinked against the address typed, not the one the server redirected to.
    const std::optional<QString> page = m_loader->getWebPageOrFile(url(QStringLiteral("/redirect")));
    QVERIFY(page);
    QCOMPARE(*page, document(QStringLiteral("<img src=\"%1\"> caf\u00e9").arg(url(QStringLiteral("/img/logo.gif")))));
    QCOMPARE(requests(), QStringList({QStringLiteral("GET /redirect"), QStringLiteral("GET /dir/page.html")}));
}

void TestPageLoader::longAddressRelinkedAgainstItsDirectory()
{
    const QString typed = url(QStringLiteral("/dir/page.html?q=") + QString(300, QLatin1Char('q')));
    const std::optional<QString> page = m_loader->getWebPageOrFile(typed);
    QVERIFY(page);
    QCOMPARE(*page,
             document(QStringLiteral("<img src=\"%1\"> caf\u00e9").arg(url(QStringLiteral("/dir/img/logo.gif")))));
}

void TestPageLoader::sendPressedTwice()
{
    // Every Send fetches afresh: no cache between them.
    const QString address = url(QStringLiteral("/dir/page.html"));
    QVERIFY(m_loader->getWebPageOrFile(address));
    QVERIFY(m_loader->getWebPageOrFile(address));
    QCOMPARE(m_status.count(QStringLiteral("Downloading \"%1\"").arg(address)), 2);
    QCOMPARE(requests(), QStringList({QStringLiteral("GET /dir/page.html"), QStringLiteral("GET /dir/page.html")}));
}

void TestPageLoader::secondSendWhileLoadingRefused()
{
    QSignalSpy loading(m_loader.get(), &PageLoader::loadingChanged);
    bool wasLoading = false;
    std::optional<QString> nested = QStringLiteral("not called");
    QTimer::singleShot(200ms, this, [&] {
        wasLoading = m_loader->isLoading();
        nested = m_loader->getWebPageOrFile(url(QStringLiteral("/dir/page.html")));
    });
    QVERIFY(m_loader->getWebPageOrFile(url(QStringLiteral("/slow.html"))));
    QVERIFY(wasLoading);
    QVERIFY(!nested);
    QCOMPARE(m_status.size(), 2); // one download, one relinking: nothing from the refused call
    QCOMPARE(requests(), QStringList{QStringLiteral("GET /slow.html")});
    QCOMPARE(loading.size(), 2);
    QVERIFY(!m_loader->isLoading());
}

void TestPageLoader::relinkedPageNotUtf8()
{
    // The resolved address is cut at 255 bytes inside the last "é": the result is no UTF-8.
    QString reference;
    for (int i = 0; i < 120; ++i)
        reference += QChar(0xe9);
    const QString page = QStringLiteral("<a href=\"%1\">").arg(reference);
    QVERIFY(!relinkDownloadedPage(QStringLiteral("http://host/dir/page.html"), page));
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
    QCOMPARE(prepared->remoteImageHosts, QStringList{QStringLiteral("host")});
    QCOMPARE(prepared->remoteImages, 1);
}

QTEST_GUILESS_MAIN(TestPageLoader)
#include "tst_pageloader.moc"
