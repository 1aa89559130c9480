#include "FakeCredentialStore.h"
#include "FakeDelivery.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SenderCheck.h"
#include "TestDnsServer.h"
#include "VemkoController.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

namespace {

Person member(int n)
{
    Person p;
    p.firstName = QStringLiteral("P%1").arg(n);
    p.emails = {QStringLiteral("p%1@example.org").arg(n)};
    p.primaryEmail = 0;
    return p;
}

} // namespace

// The group confirmation says what receivers' filters will make of the sender: what needs no
// network at once, the domain's DNS records as they come, and none of it holds the question up.
class TestSenderQuestion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshot in German, to check the fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
        m_skipDns = m_dns.start({}, {QStringLiteral("test")}, {QStringLiteral("nodmarc.test,v=spf1 -all")});
    }

    void findingsJoinTheGroupQuestion()
    {
        if (!m_skipDns.isEmpty())
            QSKIP(qPrintable(m_skipDns));
        FakeDelivery::clear();
        auto store = std::make_shared<FakeCredentialStore>();
        store->entries.insert(QStringLiteral("ann@other.test@smtp.other.test"), QStringLiteral("secret"));
        auto prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("prefs.conf")), store);
        prefs->setValue(K::senderEmail, QStringLiteral("news@nodmarc.test"));
        prefs->setValue(K::senderName, QStringLiteral("News"));
        prefs->setValue(K::serverAddress, QStringLiteral("smtp.other.test"));
        prefs->setValue(K::serverPort, 25);
        prefs->setValue(K::selectedAuthentication, int(LoginMechanism::Plain));
        prefs->setValue(K::loginUsername, QStringLiteral("ann@other.test"));
        prefs->setValue(K::wholeGroup, true);
        prefs->setValue(K::confirmGroupSend, true);
        VemkoController controller(prefs, FakeDelivery::factory());
        controller.setUpFields();
        controller.senderCheck().setNameserver(TestDnsServer::address);
        controller.senderCheck().setCacheFile(m_dir.filePath(QStringLiteral("sender-checks.json")));
        controller.mainWindow()->show();
        controller.mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        controller.onGroupChosen({QStringLiteral("Customers"), {member(1), member(2), member(3)}});

        QTest::mouseClick(controller.mainWindow()->sendButton(), Qt::LeftButton);
        QMessageBox* box = controller.mainWindow()->findChild<QMessageBox*>();
        QVERIFY(box && box->isVisible());
        // At once: the login's domain, not yet the DNS.
        QVERIFY2(box->informativeText().contains(QLatin1String("other.test")), qPrintable(box->informativeText()));
        QVERIFY(!box->informativeText().contains(QLatin1String("DMARC")));
        QTRY_VERIFY2_WITH_TIMEOUT(box->informativeText().contains(QLatin1String("DMARC")),
                                  qPrintable(box->informativeText()), 10000);
        QVERIFY(!box->informativeText().contains(QLatin1String("SPF")));
        const QStringList lines = box->informativeText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3); // the question's own line, then one line per finding
        const QString screenshots = qEnvironmentVariable("VEMKO_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(screenshots);
        box->grab().save(screenshots + QStringLiteral("/senderquestion-%1.png").arg(QLocale().name()));

        // Sending is still the user's choice, and Send still the answer the question suggests.
        QVERIFY(box->defaultButton());
        box->defaultButton()->click();
        QTRY_COMPARE(FakeDelivery::requests.size(), 1);
        // The group goes out to its end, so that no exchange outlives the test.
        while (controller.isRunning()) {
            if (!FakeDelivery::open.isEmpty())
                FakeDelivery::first().finish();
            QCoreApplication::processEvents();
        }
    }

private:
    TestDnsServer m_dns;
    QString m_skipDns;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSenderQuestion)
#include "tst_senderquestion.moc"
