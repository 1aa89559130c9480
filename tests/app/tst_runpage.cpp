#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "FakeDelivery.h"
#include "MainWindow.h"
#include "VemkoController.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

/// An HTTP server on the loopback interface that answers every request with the page, or, with
/// none, reads the request and never answers.
class PageServer : public QTcpServer
{
public:
    explicit PageServer(std::optional<QByteArray> page)
        : m_page(std::move(page))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n") || !m_page)
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(m_page->size()) + "\r\n\r\n" + *m_page);
                    socket->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page.html").arg(serverPort()); }
    bool requested() const { return !m_request.isEmpty(); }

private:
    std::optional<QByteArray> m_page;
    QByteArray m_request;
};

/// An address where nothing listens: a port that was free a moment ago.
QString refusedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/page.html").arg(probe.serverPort());
}

} // namespace

/// The web page as a step of the run: fetched before anyone is mailed, while the window takes
/// input; a page that cannot be had stops the run there.
class TestRunPage : public ControllerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setUpController(QStringLiteral("Me Myself"));
        mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
    }
    void cleanup() { tearDownController(); }

    void pageIsFetchedBeforeTheMessage()
    {
        PageServer server(QByteArray("<p>The page</p>"));
        mainWindow()->setWebPageAddress(server.url());
        m_controller->send(VemkoController::SendOrigin::User);
        // Send has returned; the run waits for the page and the window takes input meanwhile.
        QCOMPARE(m_controller->run().state(), RunController::RunState::FetchingPage);
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY(mainWindow()->sendButton()->isEnabled());
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Stop"));
        QTRY_COMPARE(FakeDelivery::sent.size(), 1);
        // Cleaned, the page goes as a whole document.
        QCOMPARE(FakeDelivery::sent.first().page,
                 QStringLiteral("<html><head></head><body><p>The page</p></body></html>"));
        FakeDelivery::first().finish();
        QCOMPARE(m_statuses.last(), QStringLiteral("1 sent, 0 refused, 0 uncertain."));
    }

    void failedPageStopsTheRunBeforeAnyone_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("byScript");
        QTest::newRow("one recipient, from the window") << false << false;
        QTest::newRow("one recipient, from a script") << false << true;
        QTest::newRow("a group, from a script") << true << true;
    }
    void failedPageStopsTheRunBeforeAnyone()
    {
        QFETCH(bool, group);
        QFETCH(bool, byScript);
        if (group)
            queueGroup({"a@example.org", "b@example.org"});
        mainWindow()->setWebPageAddress(refusedUrl());
        m_statuses.clear();
        if (byScript)
            QVERIFY(m_controller->sendFromScript(false)); // at once, the run going on in the event loop
        else
            m_controller->send(VemkoController::SendOrigin::User);
        QCOMPARE(m_controller->run().state(), RunController::RunState::FetchingPage);
        QTRY_COMPARE(m_controller->run().state(), RunController::RunState::Idle);

        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY2(m_statuses.contains(QStringLiteral("The web page could not be fetched: Connection refused")),
                 qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QVERIFY(m_statuses.at(m_statuses.size() - 2).startsWith(QStringLiteral("[Mailing stopped at ")));
        QCOMPARE(m_statuses.last(), QStringLiteral("0 sent, 0 refused, 0 uncertain."));
        if (group)
            QCOMPARE(m_controller->peopleQueue()->size(), 2);
        // Only the user is asked whether to go on without the page.
        QCOMPARE(question() != nullptr, !byScript);
    }

    void answerToSendWithoutThePage_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void answerToSendWithoutThePage()
    {
        QFETCH(bool, yes);
        mainWindow()->setWebPageAddress(refusedUrl());
        m_controller->send(VemkoController::SendOrigin::User);
        QTRY_VERIFY(question());
        QMessageBox* box = question();
        QCOMPARE(box->text(), QStringLiteral("Send without the web page?"));
        QCOMPARE(box->informativeText(), QStringLiteral("The web page could not be fetched: Connection refused"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        if (!yes) {
            QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
            QVERIFY(FakeDelivery::sent.isEmpty());
            return;
        }
        QCOMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(FakeDelivery::sent.first().to, QStringLiteral("solo@example.org"));
        QVERIFY(!FakeDelivery::sent.first().page);
        FakeDelivery::first().finish();
        QCOMPARE(m_statuses.last(), QStringLiteral("1 sent, 0 refused, 0 uncertain."));
    }

    void stopWhileThePageLoadsMailsNobody()
    {
        PageServer server(std::nullopt);
        mainWindow()->setWebPageAddress(server.url());
        m_controller->send(VemkoController::SendOrigin::User);
        QTRY_VERIFY(server.requested());
        QCOMPARE(m_controller->run().state(), RunController::RunState::FetchingPage);
        mainWindow()->sendButton()->click(); // Stop
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QVERIFY(m_statuses.at(m_statuses.size() - 2).startsWith(QStringLiteral("[Mailing stopped at ")));
        QCOMPARE(m_statuses.last(), QStringLiteral("0 sent, 0 refused, 0 uncertain."));
        QTest::qWait(200);
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY(!question());
        QCOMPARE(mainWindow()->sendButton()->text(), QStringLiteral("Send"));
    }

    // The group question comes once the page is there, and says which images the page loads from
    // the web; the run waits for the answer, and Cancel mails nobody.
    void theGroupQuestionNamesThePagesImages()
    {
        PageServer server(QByteArray("<p>News</p><img src=\"http://images.example.com/a.png\">"
                                     "<img src=\"https://images.example.com/b.png\">"));
        m_prefs->setValue(PreferenceKeys::wholeGroup, true);
        queueGroup({"a@example.org", "b@example.org"});
        mainWindow()->setWebPageAddress(server.url());
        m_controller->send(VemkoController::SendOrigin::User);
        QTRY_COMPARE(m_controller->run().state(), RunController::RunState::Confirming);
        QMessageBox* box = question();
        QVERIFY(box && box->isVisible());
        QVERIFY2(box->informativeText().contains(
                     QStringLiteral("The web page loads 2 images from images.example.com when a recipient opens it.")),
                 qPrintable(box->informativeText()));
        QTest::qWait(50);
        QVERIFY(FakeDelivery::sent.isEmpty());
        box->reject(); // Cancel
        QCOMPARE(m_controller->run().state(), RunController::RunState::Idle);
        QVERIFY(FakeDelivery::sent.isEmpty());
        QVERIFY(m_controller->hasPeopleQueue()); // nothing was started: the group stays queued
    }

private:
    MainWindow* mainWindow() { return m_controller->mainWindow(); }
    QMessageBox* question() { return mainWindow()->findChild<QMessageBox*>(); }

    void queueGroup(const QStringList& members)
    {
        QByteArray cards;
        for (const QString& address : members)
            cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + address.toUtf8() + "\r\nEMAIL:" + address.toUtf8() +
                     "\r\nCATEGORIES:Team\r\nEND:VCARD\r\n";
        m_controller->contactsWindow()->setAddressBook(AddressBook::fromData(cards, QStringLiteral("test")),
                                                       QStringLiteral("test"));
        QVERIFY(m_controller->selectGroup(QStringLiteral("Team")));
    }
};

QTEST_MAIN(TestRunPage)
#include "tst_runpage.moc"
