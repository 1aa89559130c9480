#include "ContactsWindow.h"
#include "FakeDelivery.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "RecipientsWindow.h"
#include "SettingException.h"
#include "VemkoApplication.h"
#include "VemkoController.h"
#include "WidgetAdapters.h"
#include "ui_ContactsWindow.h"
#include "ui_MainWindow.h"
#include "ui_RecipientsWindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

namespace {

/// Cards in one group "Team", in order; an empty address makes a member without e-mail.
QByteArray teamCards(const QStringList& addresses)
{
    QByteArray cards;
    int n = 0;
    for (const QString& address : addresses) {
        ++n;
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Member" + QByteArray::number(n) + ";Person;;;\r\nFN:Person Member" +
                 QByteArray::number(n) + "\r\nCATEGORIES:Team\r\n";
        if (!address.isEmpty())
            cards += "EMAIL;TYPE=INTERNET:" + address.toUtf8() + "\r\n";
        cards += "END:VCARD\r\n";
    }
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Other;Olga;;;\r\nFN:Olga Other\r\nEMAIL:olga@example.org\r\n"
             "CATEGORIES:Others\r\nEND:VCARD\r\n";
    return cards;
}

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VemkoApplication::installIconTheme(); }

    void init()
    {
        FakeDelivery::clear();
        m_prefsFile = m_dir.path() + QStringLiteral("/prefs-") + QTest::currentTestFunction() +
                      QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                      QStringLiteral(".conf");
        QFile::remove(m_prefsFile);
        m_prefs = std::make_shared<Preferences>(m_prefsFile, nullptr);
        m_prefs->setValue(K::senderEmail, QStringLiteral("me@example.org"));
        m_prefs->setValue(K::senderName, QStringLiteral("Me Myself"));
        m_controller = std::make_unique<VemkoController>(m_prefs, FakeDelivery::factory());
        m_controller->awakeFromNib();
        m_statuses.clear();
        connect(m_controller.get(), &VemkoController::statusShown, this,
                [this](const QString& text) { m_statuses << text; });
    }

    void cleanup()
    {
        FakeDelivery::clear();
        m_controller.reset();
    }

    // The loop over a group, driven by a script: 's' presses Send/Stop, 'f' ends the open exchange
    // with the message accepted.
    void mailingLoop_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("alreadyMailed");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("mailed");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QList<int>>("maxima");

        const QStringList three{"a@example.org", "b@example.org", "c@example.org"};
        const QStringList five{"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"};
        QTest::newRow("three people") << three << QStringList() << "sfff" << three << QList<int>{1, 2, 3}
                                      << QList<int>{3};
        QTest::newRow("all mailed already") << three << three << "s" << QStringList() << QList<int>() << QList<int>{0};
        QTest::newRow("member without address")
            << QStringList{"a@example.org", "", "c@example.org"} << QStringList() << "sff"
            << QStringList{"a@example.org", "c@example.org"} << QList<int>{1, 3} << QList<int>{3};
        QTest::newRow("stop during the second of five, then send")
            << five << QStringList() << "sfsfsfff" << five << QList<int>{1, 2, 1, 2, 3} << QList<int>{5, 3};
        QTest::newRow("after a completed run, send mails the last person again")
            << QStringList{"a@example.org", "b@example.org"} << QStringList() << "sffsf"
            << QStringList{"a@example.org", "b@example.org", "b@example.org"} << QList<int>{1, 2} << QList<int>{2};
    }
    void mailingLoop()
    {
        QFETCH(QStringList, members);
        QFETCH(QStringList, alreadyMailed);
        QFETCH(QString, script);
        QFETCH(QStringList, mailed);
        QFETCH(QList<int>, bars);
        QFETCH(QList<int>, maxima);

        for (const QString& address : alreadyMailed)
            m_controller->addRecipient(address);
        queueTeam(members);

        auto& bar = static_cast<ProgressBarIndicator&>(m_controller->getSpinner());
        QList<int> seenMaxima;
        QList<int> seenBars;
        qsizetype deliveries = 0;
        for (const QChar step : script) {
            if (step == QLatin1Char('s')) {
                const bool starting = !m_controller->isRunning();
                m_controller->send();
                if (starting)
                    seenMaxima << static_cast<int>(bar.maxValue());
            } else {
                QCOMPARE(FakeDelivery::open.size(), 1); // one exchange at a time
                FakeDelivery::open.first()->finish();
            }
            for (; deliveries < FakeDelivery::sent.size(); ++deliveries) {
                if (bar.style() == ProgressIndicator::Style::Bar)
                    seenBars << static_cast<int>(bar.doubleValue());
            }
        }
        QStringList seenMailed;
        for (const FakeDelivery::Sent& s : FakeDelivery::sent)
            seenMailed << s.to;
        QCOMPARE(seenMailed, mailed);
        QCOMPARE(seenBars, bars);
        QCOMPARE(seenMaxima.mid(0, maxima.size()), maxima);

        // The run is over: completion line, idle spinner, "Send", no queue.
        QVERIFY(FakeDelivery::open.isEmpty());
        QVERIFY2(m_statuses.last().startsWith(QStringLiteral("[Mailing completed at ")), qPrintable(m_statuses.last()));
        QVERIFY(
            QRegularExpression(QStringLiteral(R"(^\[Mailing completed at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\]$)"))
                .match(m_statuses.last())
                .hasMatch());
        QCOMPARE(bar.style(), ProgressIndicator::Style::Spinning);
        QVERIFY(!bar.isAnimating());
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Send"));
        QVERIFY(!m_controller->getPeople());
    }

    void singleRun()
    {
        ui().to->setText(QStringLiteral("solo@example.org"));
        ui().name->setText(QStringLiteral("Solo"));
        m_controller->send();
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Stop"));
        auto& bar = static_cast<ProgressBarIndicator&>(m_controller->getSpinner());
        QCOMPARE(bar.style(), ProgressIndicator::Style::Spinning);
        QVERIFY(bar.isAnimating());
        QCOMPARE(FakeDelivery::open.size(), 1);
        FakeDelivery::open.first()->finish();
        QCOMPARE(m_statuses.first(), QStringLiteral("Sending mail."));
        QCOMPARE(m_statuses.at(1), QStringLiteral("Connection closed. Done."));
        QVERIFY(m_statuses.at(2).startsWith(QStringLiteral("[Mailing completed at ")));
        QCOMPARE(m_controller->sentRecipients().entries(), QStringList{"solo@example.org"});
    }

    void ctrlReturnSendsFromTheEditor()
    {
        ui().to->setText(QStringLiteral("solo@example.org"));
        ui().name->setText(QStringLiteral("Solo"));
        m_controller->mainWindow()->show();
        m_controller->mainWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_controller->mainWindow()));
        ui().message->setFocus();
        QTest::keyClick(ui().message, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(FakeDelivery::sent.size(), 1);
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Stop"));
    }

    void stopTakesEffectBeforeThePageIsFetched()
    {
        queueTeam({"a@example.org", "b@example.org", "c@example.org"});
        m_controller->send();
        // The exchange under way ends while the page of the Stop press is being fetched.
        m_controller->setPageSource([](const QString&) -> std::optional<QString> {
            if (!FakeDelivery::open.isEmpty())
                FakeDelivery::open.first()->finish();
            return std::nullopt;
        });
        m_controller->send();
        QCOMPARE(FakeDelivery::sent.size(), 1);
        QVERIFY(FakeDelivery::open.isEmpty());
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Send"));
        QCOMPARE(m_controller->peopleQueue()->size(), 2); // resumable
    }

    void aRunResumedAfterAnErrorStopCanBeStopped()
    {
        queueTeam({"a@example.org", "b@example.org"});
        m_controller->send();
        // An error inside the exchange titles the button "Send" and leaves the connection open.
        m_controller->getSendButton().setTitle(QStringLiteral("Send"));
        QVERIFY(!ui().sendButton->isEnabled()); // the exchange is still open
        FakeDelivery::open.first()->finish();   // its end goes on with the next person
        QCOMPARE(FakeDelivery::sent.size(), 2);
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Stop"));
        QVERIFY(ui().sendButton->isEnabled());
    }

    void sendWaitsForTheStoppedRunsExchange()
    {
        ui().to->setText(QStringLiteral("solo@example.org"));
        ui().name->setText(QStringLiteral("Solo"));
        m_controller->send();
        m_controller->send(); // Stop: the exchange stays open
        QCOMPARE(m_controller->getSendButton().title(), QStringLiteral("Send"));
        QVERIFY(!ui().sendButton->isEnabled());
        m_controller->send(); // refused while the exchange is open
        QCOMPARE(FakeDelivery::sent.size(), 1);
        FakeDelivery::open.first()->finish();
        QVERIFY(ui().sendButton->isEnabled());
        m_controller->send();
        QCOMPARE(FakeDelivery::sent.size(), 2);
    }

    void personMode()
    {
        loadBook(teamCards({"a@example.org", "b@example.org"}));
        queueTeamByWholeGroup();
        QVERIFY(m_controller->getPeople());
        m_prefs->setValue(K::wholeGroup, false);

        // Not the key window: the queue goes, the fields stay.
        ui().to->setText(QStringLiteral("typed@example.org"));
        picker()->selectPerson(QStringLiteral("b@example.org"));
        QVERIFY(!m_controller->getPeople());
        QCOMPARE(ui().to->text(), QStringLiteral("typed@example.org"));

        picker()->show();
        picker()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker()));
        picker()->selectPerson(QStringLiteral("a@example.org"));
        QCOMPARE(ui().to->text(), QStringLiteral("a@example.org"));
        QCOMPARE(ui().name->text(), QStringLiteral("Person Member1"));
    }

    void wholeGroupNeedsOneGroup()
    {
        loadBook(teamCards({"a@example.org"}));
        m_prefs->setValue(K::wholeGroup, true);
        picker()->ui().groupsList->setCurrentRow(0); // "All Contacts" is no group
        QVERIFY(!m_controller->abGroupSelected());
        auto* alert = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Select the group in the Contacts window."));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("When the \"Whole Group\" checkbox is selected in the Contacts window, select a group "
                                "and then command-click at least one group recipient."));
        QVERIFY(!m_controller->getPeople());

        picker()->show();
        picker()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(picker()));
        QVERIFY(picker()->selectGroup(QStringLiteral("Team")));
        QVERIFY(m_controller->getPeople());
        QCOMPARE(ui().to->text(), QStringLiteral("Team"));
        QCOMPARE(ui().name->text(), QStringLiteral("Team"));
    }

    void sentListFiltersTheQueue()
    {
        loadBook(teamCards({"Ann@Example.org", "bob@example.org", "", "carl@example.org"}));
        m_controller->addRecipient(QStringLiteral("ann@example.org"));
        m_controller->addRecipient(QStringLiteral("bob@example.org "));
        m_controller->addRecipient(QStringLiteral("carl@example.org"));
        queueTeamByWholeGroup();
        QStringList queued;
        for (const Person& p : *m_controller->peopleQueue())
            queued << p.primaryAddress().value_or(QStringLiteral("-"));
        QCOMPARE(queued, QStringList({"bob@example.org", "-"}));
        QCOMPARE(m_statuses, QStringList({"Filtering people by sent recipients...", "Skipping Ann@Example.org",
                                          "Skipping carl@example.org"}));

        m_controller->resetRecipients();
        m_statuses.clear();
        queueTeamByWholeGroup();
        QCOMPARE(m_controller->peopleQueue()->size(), 4);
        QVERIFY(m_statuses.isEmpty());
    }

    void userEditsDropTheQueue()
    {
        loadBook(teamCards({"a@example.org"}));
        queueTeamByWholeGroup();
        ui().to->setText(QStringLiteral("by code")); // code changes keep the queue
        QVERIFY(m_controller->getPeople());
        ui().name->setFocus();
        QTest::keyClick(ui().name, Qt::Key_X);
        QVERIFY(!m_controller->getPeople());
    }

    void recipientsTable()
    {
        for (const char* address : {"a@example.org", "b@example.org", "a@example.org"})
            m_controller->addRecipient(QString::fromLatin1(address));
        const QAbstractItemModel* model = m_controller->recipientsWindow()->ui().recipientsTableView->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("index"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("email"));
        QCOMPARE(model->index(2, 0).data().toInt(), 3);
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("a@example.org"));
        m_controller->resetRecipients();
        QCOMPARE(model->rowCount(), 0);
    }

    void bodiesPerRecipient()
    {
        loadBook(teamCards({"a@example.org", "b@example.org"}));
        queueTeamByWholeGroup();
        ui().message->setPlainText(QStringLiteral("Dear {toName},"));
        m_controller->send();
        ui().message->setPlainText(QStringLiteral("Hello {toName}!")); // an edit during the run
        FakeDelivery::open.first()->finish();
        QCOMPARE(FakeDelivery::sent.size(), 2);
        QCOMPARE(FakeDelivery::sent.at(0).plain, QStringLiteral("Dear Person Member1,"));
        QVERIFY(FakeDelivery::sent.at(0).html->contains(QStringLiteral("Dear Person Member1,")));
        QCOMPARE(FakeDelivery::sent.at(1).plain, QStringLiteral("Hello Person Member2!"));
        QVERIFY(FakeDelivery::sent.at(1).html->contains(QStringLiteral("Hello Person Member2!")));
        QVERIFY(!FakeDelivery::sent.at(0).page); // no page cached
    }

    void htmlBodyEscapesValuesAndKeepsItsCharset_data()
    {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("utf-8") << 0 << "utf-8" << QStringLiteral("日本語");
        QTest::newRow("us-ascii") << 1 << "us-ascii" << QStringLiteral("&#26085;&#26412;&#35486;");
        QTest::newRow("latin-1") << 2 << "iso-8859-1" << QStringLiteral("&#26085;&#26412;&#35486;");
        QTest::newRow("shift_jis") << 3 << "Shift_JIS" << QStringLiteral("日本語");
    }
    void htmlBodyEscapesValuesAndKeepsItsCharset()
    {
        QFETCH(int, charset);
        QFETCH(QString, label);
        QFETCH(QString, japanese);
        m_prefs->setValue(K::selectedCharacterSet, charset);
        ui().to->setText(QStringLiteral("tj@example.org"));
        ui().name->setText(QStringLiteral("Tom & Jerry <tj>"));
        ui().message->setPlainText(QStringLiteral("日本語 {toName} 😀"));
        const QString html = *m_controller->getHTMLMessage();
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"%1\" />").arg(label)), qPrintable(html));
        QVERIFY2(html.contains(japanese + QStringLiteral(" Tom &amp; Jerry &lt;tj&gt; ")), qPrintable(html));
        QVERIFY(html.contains(charset == 0 ? QStringLiteral("😀") : QStringLiteral("&#128512;")));
        QCOMPARE(m_controller->getMessage(), QStringLiteral("日本語 Tom & Jerry <tj> 😀"));
    }

    void bodiesNeedTheRecipient()
    {
        ui().message->setPlainText(QStringLiteral("no tags"));
        ui().to->setText(QStringLiteral("a@example.org"));
        QVERIFY_THROWS_EXCEPTION(SettingException, m_controller->getMessage());
        QVERIFY(!m_controller->getWebPageOrFileContents()); // no page: no getter is asked
    }

    void resetClearsTheComposition()
    {
        m_prefs->setValue(K::defaultRecipientEmail, QStringLiteral("default@example.org"));
        ui().message->setPlainText(QStringLiteral("text"));
        ui().subject->setText(QStringLiteral("subject"));
        ui().name->setText(QStringLiteral("someone"));
        m_controller->reset();
        QVERIFY(ui().message->toPlainText().isEmpty());
        QVERIFY(ui().subject->text().isEmpty());
        QCOMPARE(ui().to->text(), QStringLiteral("default@example.org"));
        QVERIFY(ui().name->text().isEmpty());
        QCOMPARE(m_statuses.last(), QStringLiteral("Ready."));
    }

    void screenshots()
    {
        loadBook(teamCards({"ann@example.org", "bob@example.org", "carl@example.org"}));
        ui().to->setText(QStringLiteral("ann@example.org"));
        ui().name->setText(QStringLiteral("Ann Member"));
        ui().subject->setText(QStringLiteral("Our spring newsletter, {toName}"));
        ui().webPageOrFile->setText(QStringLiteral("https://example.org/newsletter.html"));
        ui().message->setHtml(QStringLiteral("<p>Dear <b>{toName}</b>,</p><p>here is what happened this spring."
                                             "</p><ul><li>New office</li><li>New people</li></ul><p>{fromName}</p>"));
        m_controller->statusMsg(QStringLiteral("Ready."));
        picker()->selectGroup(QStringLiteral("Team"));
        picker()->selectPerson(QStringLiteral("bob@example.org"));
        const QString folder =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        for (QWidget* window : {static_cast<QWidget*>(m_controller->mainWindow()), static_cast<QWidget*>(picker())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        QVERIFY(m_controller->mainWindow()->grab().save(folder + QStringLiteral("/main-window.png")));
        QVERIFY(picker()->grab().save(folder + QStringLiteral("/contacts-window.png")));
    }

private:
    Ui::MainWindow& ui() { return m_controller->mainWindow()->ui(); }
    ContactsWindow* picker() { return m_controller->peoplePickerWindow(); }

    void loadBook(const QByteArray& cards)
    {
        picker()->setAddressBook(AddressBook::fromData(cards, QStringLiteral("test")), QStringLiteral("test"));
    }

    void queueTeamByWholeGroup()
    {
        m_prefs->setValue(K::wholeGroup, true);
        picker()->ui().groupsList->setCurrentRow(0);
        picker()->selectGroup(QStringLiteral("Team"));
    }

    void queueTeam(const QStringList& members)
    {
        loadBook(teamCards(members));
        queueTeamByWholeGroup();
        QVERIFY(m_controller->getPeople());
        m_statuses.clear();
    }

    QTemporaryDir m_dir;
    QString m_prefsFile;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
    QStringList m_statuses;
};

QTEST_MAIN(TestController)
#include "tst_controller.moc"
