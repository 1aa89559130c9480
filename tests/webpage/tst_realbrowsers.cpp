#include "BrowserCapture.h"
#include "ProcessList.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(BrowserSlot)

namespace {

constexpr char kTitle[] = "Vemko capture test";

/// Serves one page on a loopback port for as long as it lives.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // Headless Chromium logs a page's title only with a later navigation entry, so the page
        // replaces its own history state once it has loaded; the address shown gains "#shown".
        const QByteArray page = QByteArray("<!DOCTYPE html><html><head><title>") + kTitle +
                                "</title></head><body><p>A page to capture.</p><script>"
                                "setTimeout(function () { history.replaceState(null, '', '#shown'); }, 500);"
                                "</script></body></html>";
        m_response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                     "Content-Length: " +
                     QByteArray::number(page.size()) + "\r\n\r\n" + page;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray& request = m_requests[socket];
                    request += socket->readAll();
                    if (request.contains("\r\n\r\n")) {
                        m_requests.remove(socket);
                        socket->write(m_response);
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page.html").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

} // namespace

/// Real browsers, where the machine has them: each is started headless on a throwaway profile
/// showing a page from a local server, and its reader must find that page in the session state
/// the browser writes.
class TestRealBrowsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capture_data();
    void capture();
};

void TestRealBrowsers::capture_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<BrowserSlot>("slot");
    QTest::newRow("Firefox ESR") << QStringLiteral("firefox-esr") << BrowserSlot::Firefox;
    QTest::newRow("Chromium") << QStringLiteral("chromium") << BrowserSlot::Camino;
}

void TestRealBrowsers::capture()
{
    QFETCH(QString, program);
    QFETCH(BrowserSlot, slot);
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        QSKIP(qPrintable(program + QStringLiteral(" is not installed; scripts/install-deps adds it where it can")));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const SessionLocations locations = SessionLocations::underHome(home.path());
    PageServer server;
    const QString page = server.url();

    QStringList arguments;
    if (program == QLatin1String("firefox-esr")) {
        const QString profile = home.filePath(QStringLiteral(".mozilla/firefox/test.default-esr"));
        QVERIFY(QDir().mkpath(profile));
        QFile ini(home.filePath(QStringLiteral(".mozilla/firefox/profiles.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Profile0]\nName=default-esr\nIsRelative=1\nPath=test.default-esr\nDefault=1\n");
        ini.close();
        QFile prefs(profile + QStringLiteral("/user.js"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        // Write the session every second instead of every fifteen, and stay off the network.
        prefs.write("user_pref(\"browser.sessionstore.interval\", 1000);\n"
                    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"app.update.enabled\", false);\n"
                    "user_pref(\"extensions.update.enabled\", false);\n"
                    "user_pref(\"network.captive-portal-service.enabled\", false);\n");
        prefs.close();
        arguments = {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile,
                     page};
    } else {
        arguments = {QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + locations.configHome + QStringLiteral("/chromium")};
        if (::geteuid() == 0)
            arguments.append(QStringLiteral("--no-sandbox")); // Chromium refuses to start as root without it
        arguments.append(page);
    }

    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), locations.configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), locations.dataHome);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.start(executable, arguments);
    QVERIFY2(browser.waitForStarted(10000), qPrintable(browser.errorString()));
    const auto stop = qScopeGuard([&browser] {
        browser.terminate();
        if (!browser.waitForFinished(10000)) {
            browser.kill();
            browser.waitForFinished(5000);
        }
    });

    const QString expected = page + QStringLiteral("#shown");
    BrowserPage found;
    const bool written = QTest::qWaitFor(
        [&] {
            found = readerForSlot(slot).currentPage(locations);
            return found.url == expected && found.title == QString::fromUtf8(kTitle);
        },
        40000);
    QVERIFY(lookUpRunningApplication(slot, SystemProcessList()));
    QVERIFY2(written, qPrintable(QStringLiteral("found %1 / %2")
                                     .arg(found.url.value_or(QStringLiteral("(none)")),
                                          found.title.value_or(QStringLiteral("(none)")))));
}

QTEST_GUILESS_MAIN(TestRealBrowsers)
#include "tst_realbrowsers.moc"
