/*
 * Drives the controller and its windows with a delivery that records requests, and checks what the
 * user sees between writing a message and its leaving. Before every test function and data row,
 * init() builds new preferences, a controller and a main window; cleanup() drops the controller
 * again. A typical test fills in the subject and body, chooses people through queue() or
 * onGroupChosen(), acts by click, shortcut or command, then reads the window or
 * FakeDelivery::requests. Questions open without blocking, so answering() runs the event loop and
 * presses the buttons. normalised() lets two separate compositions of one request be compared.
 */
#include "ApplicationService.h"
#include "AttachmentListModel.h"
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "DraftStore.h"
#include "FakeDelivery.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "MessageBrowser.h"
#include "MessageComposer.h"
#include "MessageParts.h"
#include "PlainToolTip.h"
#include "Preferences.h"
#include "PreviewWindow.h"
#include "RecipientFilterBar.h"
#include "VemkoApplication.h"
#include "VemkoController.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace K = PreferenceKeys;

namespace {

using Recipient = RunController::Recipient;

// A contact with a single address, which is also the primary one. The pairs in `fields` are the
// list's columns, name first, and a column's name works as a tag: {"Company", "Acme"} fills in
// {Company}.
Person person(const QString& first, const QString& last, const QString& address,
              const QList<std::pair<QString, QString>>& fields = {})
{
    Person p;
    p.firstName = first;
    p.lastName = last;
    p.emails = {address};
    p.primaryEmail = 0;
    p.fields = fields;
    return p;
}

/// The message with what differs between two compositions of one request made the same: the
/// Date and Message-ID headers and the boundaries.
QByteArray normalised(QByteArray message)
{
    // The optional opening quote stays outside the capture, and the capture ends at a quote, a
    // semicolon or a line end, so quoted and bare boundaries give the same text.
    static const QRegularExpression boundary(QStringLiteral("boundary=\"?([^\";\\r\\n]+)"));
    // Latin-1 maps every byte to one character and back, so 8-bit content passes through the text
    // form unchanged.
    QString text = QString::fromLatin1(message);
    // The boundaries are numbered in the order their headers stand in the message, so an enclosing
    // part comes before the parts nested in it. Two compositions of the same structure therefore
    // get the same numbers.
    QStringList boundaries;
    for (auto it = boundary.globalMatch(text); it.hasNext();)
        boundaries << it.next().captured(1);
    // Replaces every occurrence, in the header that declares the boundary and in the delimiter
    // lines alike. A difference in how the parts are nested or ordered still shows in the
    // comparison.
    for (qsizetype i = 0; i < boundaries.size(); ++i)
        text.replace(boundaries.at(i), QStringLiteral("BOUNDARY%1").arg(i));
    // (?m) lets ^ match at the start of each line, and the repeated group takes folded
    // continuation lines, those that begin with a space or a tab. The header goes together with
    // its line end, so no empty line is left that would look like the end of the headers.
    text.replace(QRegularExpression(
                     QStringLiteral("(?m)^(Date|Message-Id|Message-ID): [^\\r\\n]*(\\r\\n[ \\t][^\\r\\n]*)*\\r\\n")),
                 QString());
    return text.toLatin1();
}

/// Answers the questions Vemko asks during and after `during`, one button title per question in
/// order, as each one opens (they never wait in a loop of their own); gives the questions' texts.
QStringList answering(const QStringList& answers, const std::function<void()>& during)
{
    // Grows by one text per question. Its size also tells which answer is due: after the first
    // text is appended, size() - 1 is 0 and the first answer is used.
    QStringList asked;
    // Searches the children of the top-level windows, so a question is found only when it has a
    // parent window. Hidden boxes are passed over, because one that was already answered may still
    // exist.
    const auto openQuestion = []() -> QMessageBox* {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                if (box->isVisible())
                    return box;
        return nullptr;
    };
    during();
    // Three passes in a row without an open question end the loop. Each question sets the count
    // back to 0, so a question that opens only after the one before was answered is still caught.
    // One question open from the start takes four passes: one to answer it and three quiet ones.
    for (int quiet = 0; quiet < 3;) {
        QCoreApplication::processEvents();
        QMessageBox* box = openQuestion();
        if (!box) {
            ++quiet;
            continue;
        }
        quiet = 0;
        asked << box->text();
        // value() gives an empty string past the end of the list, so a question the test did not
        // foresee gets no matching title and is rejected below. Its text is still returned, and
        // the caller's comparison then fails.
        const QString answer = answers.value(asked.size() - 1);
        QAbstractButton* chosen = nullptr;
        // The whole title has to match, so "Send" does not press "Send Anyway".
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                chosen = button;
        // Either way the box must close here. If it stayed open, the next pass would find the same
        // question again and the loop would not end.
        if (chosen)
            chosen->click();
        else
            box->reject();
    }
    return asked;
}

} // namespace

// What the user can check before sending: the preview, the questions before a run, the
// attachments' sizes, and the message kept as a draft.
class TestCompose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so the icon theme is in place before any window is
    // built.
    void initTestCase()
    {
        VemkoApplication::installIconTheme();
        // VEMKO_TEST_TRANSLATE=1 with LANGUAGE=de takes the screenshots in German, to check the fit.
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
    }

    // Runs before every data row too, not only once per test function, so no row sees the
    // preferences, the queue or the windows of the row before.
    void init()
    {
        FakeDelivery::clear();
        // One file per function and row, with the spaces of the row's name replaced: the row "14
        // MB fits" gives prefs-attachmentSizes-14_MB_fits.conf. A test without rows has an empty
        // tag, and its name ends in "-.conf".
        m_prefsFile = m_dir.filePath(QStringLiteral("prefs-%1-%2.conf")
                                         .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                         .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        // A file of the same name must not carry its values over; the settings a test relies on
        // are the ones written below and in the test itself.
        QFile::remove(m_prefsFile);
        m_prefs = std::make_shared<Preferences>(m_prefsFile, nullptr);
        // The sender and the server are complete before the controller is built, so sending is not
        // held up by a missing setting. The sender's address is also where the tests expect their
        // test messages to go.
        m_prefs->setValue(K::senderEmail, QStringLiteral("me@example.org"));
        m_prefs->setValue(K::senderName, QStringLiteral("Me Myself"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        m_prefs->setValue(K::serverPort, 25);
        m_prefs->setValue(K::wholeGroup, true);
        // The factory takes the place of a real connection: what the controller would send ends up
        // in FakeDelivery::requests, and a request stays open until a test calls finish() on it.
        m_controller = std::make_unique<VemkoController>(m_prefs, FakeDelivery::factory());
        m_controller->setUpFields();
        m_controller->mainWindow()->show();
        m_controller->mainWindow()->activateWindow();
        // Shortcuts sent with keyClick() and the focus checks need an active window. When this
        // check fails, Qt Test does not run the test function.
        QVERIFY(QTest::qWaitForWindowActive(m_controller->mainWindow()));
    }

    // Runs after a failed test too. The recorded requests go while the controller still exists;
    // then the controller is destroyed. The preferences stay until the next init() replaces them.
    void cleanup()
    {
        FakeDelivery::clear();
        m_controller.reset();
    }

    // The preview of each recipient and the message the run hands over for them are the same
    // bytes, apart from Date, Message-ID and the boundaries.
    void previewIsTheMessageSent_data()
    {
        // The content type is the stored number: 0 for HTML, 1 for plain text. `alternative` adds
        // a plain version to an HTML message.
        QTest::addColumn<int>("contentType");
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<bool>("attachment");
        QTest::newRow("HTML with a plain version") << 0 << true << false;
        QTest::newRow("HTML only, an attachment") << 0 << false << true;
        QTest::newRow("plain text, an attachment") << 1 << false << true;
    }
    void previewIsTheMessageSent()
    {
        QFETCH(int, contentType);
        QFETCH(bool, alternative);
        QFETCH(bool, attachment);
        m_prefs->setValue(K::selectedContentType, contentType);
        m_prefs->setValue(K::plainTextAlternative, alternative);
        // The subject uses a built-in tag and the body a built-in tag and a list column, and the
        // values differ between the two people. A preview filled in for the wrong person therefore
        // cannot pass.
        mainWindow()->setSubject(QStringLiteral("Hello {toName}"));
        mainWindow()->message()->setHtml(QStringLiteral("<p>Dear <b>{firstName}</b>, from {Company}.</p>"));
        if (attachment)
            m_controller->attachmentList().addFiles({fixtureFile(QStringLiteral("price list.pdf"), 5000)});
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org"),
                      {{QStringLiteral("Company"), QStringLiteral("Acme")}}),
               person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("bob@example.org"),
                      {{QStringLiteral("Company"), QStringLiteral("Bakery")}})});

        // The position in this list is the position showRecipient() takes, and it is also the
        // order in which the run hands the messages over; the loops below rely on both.
        const QList<Recipient> recipients = m_controller->run().previewRecipients(m_controller->fieldsRecipient());
        QCOMPARE(recipients.size(), 2);
        PreviewWindow* preview = m_controller->previewWindow();
        m_controller->showPreview();
        QList<QByteArray> previews;
        for (int i = 0; i < recipients.size(); ++i) {
            // The message is copied out while this person is shown, because the next step replaces
            // it. The copies are compared again with what the run delivers.
            preview->showRecipient(i);
            previews << preview->composed();
            // Composes the request a second time, separately from the window. The two results
            // differ in date, ID and boundaries, hence normalised() on both sides.
            QCOMPARE(normalised(previews.last()),
                     normalised(composeMessage(m_controller->previewRequest(recipients.at(i)))));
        }
        QVERIFY(previews.at(0) != previews.at(1)); // each with their own tags
        QCOMPARE(readMessageParts(previews.at(1)).subject, QStringLiteral("Hello Bob Baker"));

        m_controller->send(); // the scripted path: no question
        // The run hands over one message at a time. Waiting for exactly i + 1 requests shows that
        // the next one has come and that no other ran ahead; finish() then lets the run go on.
        for (int i = 0; i < recipients.size(); ++i) {
            QTRY_COMPARE(FakeDelivery::requests.size(), i + 1);
            QCOMPARE(normalised(composeMessage(FakeDelivery::requests.at(i))), normalised(previews.at(i)));
            FakeDelivery::first().finish();
        }
    }

    // Plain text goes out broken into flowed lines; the preview shows it as a reader that knows
    // flowed text does: the lines as written.
    void thePreviewJoinsFlowedLines()
    {
        m_prefs->setValue(K::selectedContentType, 1);
        // Thirty words, word0 to word29, give 199 characters after trimming: 10 × 6 + 20 × 7 - 1.
        // That is far longer than a line of flowed text, so the message has to be broken on the
        // way out.
        QString line;
        for (int i = 0; i < 30; ++i)
            line += QStringLiteral("word%1 ").arg(i);
        line = line.trimmed();
        // Lines beginning with ">" or "From " are the ones flowed text sends with an extra space
        // in front. The preview has to take that space away again, or the comparison at the end
        // fails.
        mainWindow()->message()->setPlainText(line + QStringLiteral("\n> a quoted line\nFrom the team"));
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org"))});
        QTest::keyClick(m_controller->mainWindow(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        PreviewWindow* preview = m_controller->previewWindow();
        QVERIFY(preview->isVisible());
        // Makes sure that the message really went out flowed; without this the comparison below
        // would also pass for text that was never broken.
        QVERIFY(preview->composed().contains("format=flowed"));
        QCOMPARE(preview->body()->toPlainText().trimmed(), line + QStringLiteral("\n> a quoted line\nFrom the team"));
    }

    // The window shows what the recipient's mail reader would: the replaced header fields, the body
    // as the format sends it, the page, the files and the size; it steps through the queue and
    // follows edits.
    void previewWindowShowsTheRecipientsMessage_data()
    {
        // `tabs` holds the complete list of tab titles in order. The page address set in the test
        // adds a link above, not a tab, so no row names a tab for it.
        QTest::addColumn<int>("contentType");
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("HTML and plain") << 0 << true << QStringList{"Message", "Plain-Text Version"};
        QTest::newRow("HTML") << 0 << false << QStringList{"Message"};
        QTest::newRow("plain") << 1 << false << QStringList{"Message"};
    }
    void previewWindowShowsTheRecipientsMessage()
    {
        QFETCH(int, contentType);
        QFETCH(bool, alternative);
        QFETCH(QStringList, tabs);
        m_prefs->setValue(K::selectedContentType, contentType);
        m_prefs->setValue(K::plainTextAlternative, alternative);
        mainWindow()->setSubject(QStringLiteral("News for {firstName}"));
        mainWindow()->message()->setHtml(QStringLiteral("<p>Dear <b>{toName}</b></p>"));
        mainWindow()->setWebPageAddress(QStringLiteral("https://example.org/news.html"));
        // 2048 bytes appear as "2.0 kB" in the list below, so a kB here is 1024 bytes.
        m_controller->attachmentList().addFiles({fixtureFile(QStringLiteral("map.png"), 2048)});
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org")),
               person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("bob@example.org"))});

        QTest::keyClick(m_controller->mainWindow(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        PreviewWindow* preview = m_controller->previewWindow();
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->fromLabel()->text(), QStringLiteral("Me Myself <me@example.org>"));
        QCOMPARE(preview->toLabel()->text(), QStringLiteral("Ann Archer <ann@example.org>"));
        QCOMPARE(preview->subjectLabel()->text(), QStringLiteral("News for Ann"));
        QStringList shownTabs;
        for (int i = 0; i < preview->tabs()->count(); ++i)
            shownTabs << preview->tabs()->tabText(i);
        QCOMPARE(shownTabs, tabs);
        QCOMPARE(preview->body()->toPlainText().trimmed(), QStringLiteral("Dear Ann Archer"));
        // Qt writes bold as font-weight:700 in toHtml(). The comparison reads "no bold exactly
        // when the type is plain": rows of type 0 must keep the bold of {toName}, and the row of
        // type 1 must have lost it.
        QCOMPARE(!preview->body()->document()->toHtml().contains(QLatin1String("font-weight:700")), contentType == 1);
        QVERIFY(preview->pageLabel()->isVisibleTo(preview));
        QVERIFY(preview->pageLabel()->text().contains(QLatin1String("href=\"https://example.org/news.html\"")));
        QCOMPARE(preview->attachmentList()->count(), 1);
        QCOMPARE(preview->attachmentList()->item(0)->text(), QStringLiteral("map.png (2.0 kB)"));
        // The size shown is that of the whole composed message, headers and encoded attachment
        // included, not the sum of the files.
        QCOMPARE(preview->sizeLabel()->text(),
                 QStringLiteral("Message size: %1").arg(AttachmentListModel::sizeText(preview->composed().size())));
        // Ann is the first of two, so there is nobody to go back to. After one step Bob is the
        // last, and the next button is off instead.
        QVERIFY(!preview->previousButton()->isEnabled());

        QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
        QCOMPARE(preview->toLabel()->text(), QStringLiteral("Bob Baker <bob@example.org>"));
        QVERIFY(!preview->nextButton()->isEnabled());
        mainWindow()->setSubject(QStringLiteral("Changed for {firstName}"));
        // The preview follows an edit only after a moment, hence the wait. It must stay on Bob
        // while it refreshes; a jump back to the first person would give "Changed for Ann".
        QTRY_COMPARE(preview->subjectLabel()->text(), QStringLiteral("Changed for Bob"));
        grabTo(preview, QStringLiteral("preview-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));

        // Send This Message to Me goes to the sender, with the recipient shown.
        QTest::mouseClick(preview->testButton(), Qt::LeftButton);
        QTRY_COMPARE(FakeDelivery::requests.size(), 1);
        QCOMPARE(FakeDelivery::requests.first().to, QStringLiteral("me@example.org"));
        QCOMPARE(FakeDelivery::requests.first().subject, QStringLiteral("[Test] Changed for Bob"));
    }

    // The page part is laid out when its tab is opened, and it is always the shown person's: not the
    // page of the person before, not one left over from the tab that was open during a refresh.
    void previewPageTabShowsThePageOfThePersonShown()
    {
        // This test builds a PreviewWindow of its own from plain functions, without the
        // controller. The page's HTML can then be given directly in the request, so no web page
        // has to be loaded.
        QList<Recipient> people;
        for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Bob")}) {
            Recipient r;
            r.address = name.toLower() + QStringLiteral("@example.org");
            r.name = name;
            people << r;
        }
        PreviewWindow::Source source;
        // The list is captured by value, so the function keeps its own copy of the people.
        source.recipients = [people] { return people; };
        // Each body and page carries the person's name, so a page left over from somebody else is
        // recognised by its text.
        source.request = [](const Recipient& r) {
            DeliveryRequest request;
            request.from = QStringLiteral("me@example.org");
            request.to = r.address;
            request.toName = r.name;
            request.subject = QStringLiteral("News");
            request.plainBody = QStringLiteral("Dear ") + r.name;
            request.htmlBody = QStringLiteral("<p>Dear ") + r.name + QStringLiteral("</p>");
            request.pageHtml =
                QStringLiteral("<html><body><p>Page for ") + r.name + QStringLiteral("</p></body></html>");
            return request;
        };
        source.webPageAddress = [] { return QStringLiteral("https://example.org/news.html"); };
        PreviewWindow preview(source);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Looks the tab up by its widget and not by a fixed position. It must come after position
        // 0, which belongs to the message.
        const auto openPage = [&] {
            const int tab = preview.tabs()->indexOf(preview.pageBody());
            QVERIFY(tab > 0);
            preview.tabs()->setCurrentIndex(tab);
        };

        preview.refresh();
        QCOMPARE(preview.tabs()->currentWidget(), preview.body());
        openPage();
        QCOMPARE(preview.pageBody()->toPlainText().trimmed(), QStringLiteral("Page for Ann"));
        // Next while the page is open: the message comes first again, then Bob's page.
        preview.showRecipient(1);
        QCOMPARE(preview.tabs()->currentWidget(), preview.body());
        openPage();
        QCOMPARE(preview.pageBody()->toPlainText().trimmed(), QStringLiteral("Page for Bob"));
        grabTo(&preview, QStringLiteral("preview-page-tab.png"));
        // Goes to Ann, Bob and Ann again without opening the page in between. The page then opened
        // must be laid out for the last step, not for one of the steps passed over.
        preview.showRecipient(0);
        preview.showRecipient(1);
        preview.showRecipient(0);
        openPage();
        QCOMPARE(preview.pageBody()->toPlainText().trimmed(), QStringLiteral("Page for Ann"));
    }

    // With no preview open, the tags are filled in with the first person queued, while the message
    // still goes to the sender. Nothing calls finish() here, so the last check shows that a test
    // message does not count as a run.
    void sendATestToMeTakesTheFirstOfTheQueueWithoutPreview()
    {
        mainWindow()->setSubject(QStringLiteral("For {firstName}"));
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org")),
               person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("bob@example.org"))});
        mainWindow()->trigger(MainWindow::Command::TestToMe);
        QTRY_COMPARE(FakeDelivery::requests.size(), 1);
        QCOMPARE(FakeDelivery::requests.first().to, QStringLiteral("me@example.org"));
        QCOMPARE(FakeDelivery::requests.first().subject, QStringLiteral("[Test] For Ann"));
        QVERIFY(!m_controller->isRunning());
    }

    // Send from the window asks once before a run over more than one person.
    void groupRunIsConfirmed_data()
    {
        // An empty `question` means that no question may appear. `sends` tells whether a first
        // request is handed over, not how many people are mailed.
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("alreadyMailed");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("sends");
        const QString three = QStringLiteral("Send \"Spring newsletter\" to 3 people in Customers?");
        QTest::newRow("Send") << 3 << 0 << true << "Send" << three << true;
        QTest::newRow("Cancel") << 3 << 0 << true << "Cancel" << three << false;
        QTest::newRow("Preview") << 3 << 0 << true << "Preview" << three << false;
        // Five members less the two already mailed leaves 3, the number the question names; the
        // two skipped are added in brackets.
        QTest::newRow("skipped counted") << 5 << 2 << true << "Send"
                                         << QStringLiteral("Send \"Spring newsletter\" to 3 people in Customers? "
                                                           "(2 already mailed are skipped.)")
                                         << true;
        QTest::newRow("turned off") << 3 << 0 << false << ""
                                    << "" << true;
        // One person is not asked about even with the setting on, as the question is there for
        // groups.
        QTest::newRow("one person") << 1 << 0 << true << ""
                                    << "" << true;
    }
    void groupRunIsConfirmed()
    {
        QFETCH(int, members);
        QFETCH(int, alreadyMailed);
        QFETCH(bool, ask);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(bool, sends);
        m_prefs->setValue(K::confirmGroupSend, ask);
        mainWindow()->setSubject(QStringLiteral("Spring newsletter"));
        Group group{QStringLiteral("Customers"), {}};
        for (int n = 1; n <= members; ++n)
            group.members << person(QStringLiteral("P%1").arg(n), QStringLiteral("Q"),
                                    QStringLiteral("p%1@example.org").arg(n));
        for (int n = 1; n <= alreadyMailed; ++n)
            m_controller->addRecipient(QStringLiteral("p%1@example.org").arg(n));
        m_controller->onGroupChosen(group);

        // A real click on the button, because the scripted way of sending does not ask.
        const QStringList asked =
            answering({answer}, [&] { QTest::mouseClick(mainWindow()->sendButton(), Qt::LeftButton); });
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        // One request even for three people: the run waits for finish() before the next, and this
        // test does not call it. Anything but Send leaves the list empty.
        QCOMPARE(FakeDelivery::requests.size(), sends ? 1 : 0);
        QCOMPARE(m_controller->previewWindow()->isVisible(), answer == QLatin1String("Preview"));
    }

    // A list's own files are shown before they go, even with the group question turned off: how
    // many, their size, where from, each of them behind Show Details; Send is not the default.
    void listFilesAreShownBeforeTheyGo()
    {
        // The group question is off, so the box below can only come from the list's files.
        m_prefs->setValue(K::confirmGroupSend, false);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("list"));
        QVERIFY(QDir().mkpath(folder));
        QFile invoice(folder + QStringLiteral("/invoice.pdf"));
        QVERIFY(invoice.open(QIODevice::WriteOnly));
        invoice.write(QByteArray(2048, 'x'));
        invoice.close();
        Person ann = person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org"));
        // Ann's file lies inside the folder given for the list and Bob's lies outside it, so one
        // file is accepted and one refused.
        ann.attachments = {invoice.fileName()};
        ann.attachmentFolder = folder;
        Person bob = person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("bob@example.org"));
        bob.attachments = {QStringLiteral("/etc/passwd")};
        bob.attachmentFolder = folder;
        m_controller->onGroupChosen({QStringLiteral("Customers"), {ann, bob}});

        QTest::mouseClick(mainWindow()->sendButton(), Qt::LeftButton);
        // The question does not block, so it is already open when the click returns and can be
        // read directly, without answering().
        QMessageBox* box = mainWindow()->findChild<QMessageBox*>();
        QVERIFY(box && box->isVisible());
        // The texts are copied before reject(), because the box may not outlive its closing.
        const QString informative = box->informativeText();
        const QString details = box->detailedText();
        // Without a default button this gives an empty string, and the check below fails with a
        // readable message instead of using a null pointer.
        const QString byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->reject();
        // Both files count in the "2 files", but the size is that of Ann's 2048 bytes alone; the
        // refused file adds nothing to it.
        QCOMPARE(informative, QStringLiteral("The list attaches 2 files of its own to these messages, 2.0 kB in all, "
                                             "from %1. 1 of them may not be attached; those people will be refused. "
                                             "Show Details lists every file.")
                                  .arg(folder));
        // One line per file, in the order of the people. The refusal names the file and the folder
        // it should have been in.
        QCOMPARE(
            details.split(u'\n'),
            (QStringList{
                QStringLiteral("ann@example.org: %1 (2.0 kB)").arg(invoice.fileName()),
                QStringLiteral("bob@example.org: The file /etc/passwd is refused: it is not inside %1.").arg(folder)}));
        QCOMPARE(byDefault, QStringLiteral("Cancel")); // not Send
        QCOMPARE(FakeDelivery::requests.size(), 0);
    }

    // Two things here would raise a question from the window: the tag {toname}, which does not
    // exist, and a group of two. The "send" action must start the run regardless, since a script
    // has nobody to answer.
    void scriptedSendNeverAsks()
    {
        mainWindow()->setSubject(QStringLiteral("Hello {toname}"));
        m_controller->onGroupChosen(
            {QStringLiteral("Customers"),
             {person(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@example.org")),
              person(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("c@example.org"))}});
        ApplicationService service(*m_controller);
        const QStringList asked = answering({}, [&] { QVERIFY(service.activateAction(QStringLiteral("send"), {})); });
        QCOMPARE(asked, QStringList());
        QCOMPARE(FakeDelivery::requests.size(), 1);
    }

    // A tag written wrong is named before sending, with the nearest tag when there is one.
    void tagTypoIsReported_data()
    {
        // `question` is the full text, including where the tag stands: "Subject:" or the line of
        // the body. Empty means that the tags are accepted and the message goes at once.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("sends");
        QTest::newRow("subject, send anyway") << "Hi {toname}"
                                              << "<p>Text</p>"
                                              << "Send Anyway"
                                              << "Subject: {toname} is not a tag; did you mean {toName}?" << true;
        QTest::newRow("body, cancel") << "Hi"
                                      << "<p>Dear {first name},</p>"
                                      << "Cancel"
                                      << "Line 1: {first name} is not a tag; did you mean {firstName}?" << false;
        QTest::newRow("no suggestion") << "Hi"
                                       << "<p>It is {weather} today</p>"
                                       << "Send Anyway"
                                       << "Line 1: {weather} is not a tag." << true;
        // A tag inside a link's address is checked as well, although the visible text does not
        // show it.
        QTest::newRow("in a link") << "Hi"
                                   << "<p><a href=\"https://example.org/?u={tooo}\">here</a></p>"
                                   << "Cancel"
                                   << "Line 1: {tooo} is not a tag; did you mean {to}?" << false;
        QTest::newRow("if without end, on its line") << "Hi"
                                                     << "<p>One</p><p>{if Company}at {Company}</p>"
                                                     << "Cancel"
                                                     << "Line 2: {if Company} has no {end}." << false;
        QTest::newRow("end without if") << "Hi"
                                        << "<p>x{end}</p>"
                                        << "Cancel"
                                        << "Line 1: {end} has no {if} before it." << false;
        // Only the column's name is corrected; the suggestion keeps the rest of the condition as
        // it was written, "= Acme" included.
        QTest::newRow("unknown column in a condition")
            << "{if Compny = Acme}VIP{end}"
            << "<p>Text</p>"
            << "Cancel"
            << "Subject: {if Compny = Acme} names no column; did you mean {if Company = Acme}?" << false;
        QTest::newRow("unknown tag with a fallback") << "Hi"
                                                     << "<p>Dear {firstname|there},</p>"
                                                     << "Cancel"
                                                     << "Line 1: {firstname|there} is not a tag; did you mean "
                                                        "{firstName|there}?"
                                                     << false;
        QTest::newRow("conditions written well") << "{if Company = acme}For you{else}Hi{end}"
                                                 << "<p>{firstName|there}{if Company}, at {Company}{end}</p>"
                                                 << ""
                                                 << "" << true;
        // A column is found in any letter case: {company} is accepted for the column Company.
        // Built-in tags are stricter, as {toname} in the first row is reported.
        QTest::newRow("list column is a tag") << "For {Company}"
                                              << "<p>{toName} at {company}</p>"
                                              << ""
                                              << "" << true;
    }
    void tagTypoIsReported()
    {
        QFETCH(QString, subject);
        QFETCH(QString, html);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(bool, sends);
        mainWindow()->setSubject(subject);
        mainWindow()->message()->setHtml(html);
        // Ann's one column, Company, is what makes {Company} and the conditions on it valid. With
        // a single person queued, no group question mixes with the one about tags.
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org"),
                      {{QStringLiteral("Company"), QStringLiteral("Acme")}})});
        const QStringList asked = answering({answer}, [&] { mainWindow()->trigger(MainWindow::Command::Send); });
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(FakeDelivery::requests.size(), sends ? 1 : 0);
    }

    // The preview names the tags written wrong above the message, with their lines, as it follows edits.
    void previewNamesTagProblems()
    {
        mainWindow()->setSubject(QStringLiteral("Hi"));
        mainWindow()->message()->setPlainText(QStringLiteral("Dear {firstName|there},\n{if Company}at {Company}"));
        queue({person(QStringLiteral("Ann"), QStringLiteral("Archer"), QStringLiteral("ann@example.org"),
                      {{QStringLiteral("Company"), QStringLiteral("Acme")}})});
        m_controller->showPreview();
        PreviewWindow* preview = m_controller->previewWindow();
        QVERIFY(preview->tagProblemsLabel()->isVisible());
        QCOMPARE(preview->tagProblemsLabel()->text(), QStringLiteral("Line 2: {if Company} has no {end}."));
        // A condition without its end is left standing as text, while the tag after it is still
        // filled in, so the user sees exactly what would go out.
        QVERIFY(preview->body()->toPlainText().contains(QStringLiteral("{if Company}at Acme")));
        QTRY_VERIFY(preview->tagProblemsLabel()->y() > preview->previousButton()->y()); // laid out above the message
        grabTo(preview, QStringLiteral("preview-tag-problems.png"));

        mainWindow()->message()->setPlainText(QStringLiteral("Dear {firstName|there},\n{if Company}at {Company}{end}"));
        QTRY_VERIFY(!preview->tagProblemsLabel()->isVisible());
        // simplified() turns the line break into a space, so the two lines "Dear Ann," and "at
        // Acme" read as one. With {end} in place the condition is gone from the text.
        QCOMPARE(preview->body()->toPlainText().simplified(), QStringLiteral("Dear Ann, at Acme"));
    }

    // Insert Field lists the built-in tags and the list's columns with the first person's values and
    // puts the tag at the cursor of the subject or the message, whichever had the focus last.
    void insertFieldPutsTheTagAtTheCursor()
    {
        // The columns' names hold a space and an "&", the two cases where the menu's text and the
        // tag could go wrong. The values shown in the menu are those of Ada, the first person.
        queue({person(QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org"),
                      {{QStringLiteral("Ticket Type"), QStringLiteral("VIP")},
                       {QStringLiteral("R&D"), QStringLiteral("Engines")}}),
               person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("bob@example.org"))});
        QMenu* menu = mainWindow()->insertFieldMenu();
        // The same menu hangs in the second menu of the menu bar and on the button, so both offer
        // the same entries.
        QVERIFY(mainWindow()->findChild<QMenuBar*>()->actions().at(1)->menu()->actions().contains(menu->menuAction()));
        QCOMPARE(mainWindow()->insertFieldButton()->menu(), menu);
        // Finds an entry by its complete text, null when there is none. It is looked up anew after
        // each aboutToShow(), because the entries may have been made again.
        const auto item = [menu](const QString& text) -> QAction* {
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    return action;
            return nullptr;
        };

        QLineEdit* subject = mainWindow()->findChild<QLineEdit*>(QStringLiteral("subject"));
        subject->setText(QStringLiteral("News for you"));
        subject->setFocus();
        QTRY_VERIFY(subject->hasFocus());
        // Position 4 lies between "News" and the space after it, which gives "News{Ticket Type}
        // for you".
        subject->setCursorPosition(4);
        Q_EMIT menu->aboutToShow(); // as the button or the menu opens it
        QVERIFY(item(QStringLiteral("First name {firstName} — Ada")));
        QVERIFY(item(QStringLiteral("Recipient's address {to} — ada@example.org")));
        QVERIFY(item(QStringLiteral("Ticket Type — VIP")));
        QVERIFY(item(QStringLiteral("R&&D — Engines"))); // a list's '&' is no mnemonic
        item(QStringLiteral("Ticket Type — VIP"))->trigger();
        QCOMPARE(subject->text(), QStringLiteral("News{Ticket Type} for you"));

        QTextEdit* message = mainWindow()->message();
        message->setPlainText(QStringLiteral("Dear ,"));
        message->setFocus();
        QTRY_VERIFY(message->hasFocus());
        QTextCursor cursor = message->textCursor();
        // Position 5 lies between the space and the comma of "Dear ,".
        cursor.setPosition(5);
        message->setTextCursor(cursor);
        Q_EMIT menu->aboutToShow();
        item(QStringLiteral("First name {firstName} — Ada"))->trigger();
        QCOMPARE(message->toPlainText(), QStringLiteral("Dear {firstName},"));
        // The second tag went only into the message: the subject had the focus earlier, but the
        // last one to have it counts.
        QCOMPARE(subject->text(), QStringLiteral("News{Ticket Type} for you"));
        QVERIFY(message->hasFocus());
        QVERIFY(message->placeholderText().contains(QStringLiteral("Insert Field")));
        grabTo(mainWindow(), QStringLiteral("insert-field-window.png"));
        // popup() returns at once, unlike exec(), so the open menu can be grabbed and then hidden.
        menu->popup(mainWindow()->insertFieldButton()->mapToGlobal(QPoint(0, 0)));
        grabTo(menu, QStringLiteral("insert-field-menu.png"));
        menu->hide();
    }

    // A group narrowed by the Contacts window's filter says so in the question before sending.
    void groupQuestionNamesTheFilter()
    {
        // Four rows, two of them VIP in different letter cases.
        const QString path =
            qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/csv/attendees-2025.csv");
        // The group is chosen through the window itself, not through onGroupChosen(), as the
        // filter belongs to this window.
        ContactsWindow* contacts = m_controller->contactsWindow();
        contacts->setAddressBook(AddressBook::load(path), path);
        contacts->setWholeGroup(true);
        QVERIFY(contacts->selectGroup(QStringLiteral("attendees-2025")));
        // Of the four rows two pass, because the comparison ignores letter case. That is the "2 of
        // 4" in the question.
        contacts->filterBar()->setFilter(
            {QStringLiteral("Ticket Type"), RecipientFilter::Operator::Is, QStringLiteral("VIP")});
        contacts->show();
        grabTo(contacts, QStringLiteral("contacts-filter.png"));
        m_prefs->setValue(K::confirmGroupSend, true);
        mainWindow()->setSubject(QStringLiteral("Tickets"));
        // The condition uses the filtered column, so whoever passes the filter must get "Lounge";
        // "Hall" would mean that the filter and the tags compare differently.
        mainWindow()->message()->setPlainText(QStringLiteral("{if Ticket Type = VIP}Lounge{else}Hall{end}"));

        const QStringList asked =
            answering({QStringLiteral("Send")}, [&] { QTest::mouseClick(mainWindow()->sendButton(), Qt::LeftButton); });
        QCOMPARE(asked, QStringList{"Send \"Tickets\" to 2 of 4 people in attendees-2025 (Ticket Type is VIP)?"});
        QTRY_COMPARE(FakeDelivery::requests.size(), 1);
        QCOMPARE(FakeDelivery::requests.first().to, QStringLiteral("ada@example.org"));
        QCOMPARE(FakeDelivery::requests.first().plainBody.trimmed(), QStringLiteral("Lounge"));
    }

    // The Attachments window adds files in the order chosen, shows the total and warns before the
    // message grows past what servers take.
    void attachmentSizes_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("warning");
        QTest::newRow("small") << QList<qint64>{1024, 2048} << "(3.0 kB)"
                               << "";
        QTest::newRow("14 MB fits") << QList<qint64>{14LL << 20} << "(14 MB)"
                                    << "";
        // The sizes fit base64, which makes 4 characters of 3 bytes and adds a line end to every
        // 76: 16 × 4/3 × 78/76 is about 21.9, shown as 22 MB, and 24 MB becomes 33 MB. The warning
        // thus starts below the 25 MB it names, while 14 MB, about 19.2 MB encoded, passes without
        // one.
        QTest::newRow("16 MB warns") << QList<qint64>{8LL << 20, 8LL << 20} << "(16 MB)"
                                     << "Many mail servers refuse messages over 25 MB; this message is 22 MB.";
        QTest::newRow("24 MB warns") << QList<qint64>{24LL << 20} << "(24 MB)"
                                     << "Many mail servers refuse messages over 25 MB; this message is 33 MB.";
    }
    void attachmentSizes()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, total);
        QFETCH(QString, warning);
        QStringList files;
        // The files are named by position, so a list in another order than chosen fails the
        // comparison below.
        for (qsizetype i = 0; i < sizes.size(); ++i)
            files << fixtureFile(QStringLiteral("file%1.bin").arg(i), sizes.at(i));
        AttachmentsWindow* window = m_controller->attachmentsWindow();
        // Stands in for the file dialog and has to be set before the shortcut, which opens the
        // window and asks for files in one go.
        window->setFileChooser([files](QWidget*) { return files; });
        QTest::keyClick(m_controller->mainWindow(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(window->isVisible());
        QCOMPARE(m_controller->attachments(), files);
        QCOMPARE(window->sizeText(), total);
        QCOMPARE(window->sizeWarning(), warning);
        const QModelIndex first = m_controller->attachmentList().index(0);
        // The tooltip tells the folder the file comes from, while the entry itself shows only the
        // name and the size.
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), plainToolTip(QFileInfo(files.first()).absolutePath()));
        QVERIFY(first.data().toString().startsWith(QStringLiteral("file0.bin (")));
        if (!warning.isEmpty())
            grabTo(window, QStringLiteral("attachments-warning.png"));
    }

    // Undo brings back all the files in their old order, and its button is visible only while
    // there is something to bring back. The window must be shown first, since isVisible() is false
    // for a button in a hidden window.
    void deleteAllCanBeUndone()
    {
        const QStringList files{fixtureFile(QStringLiteral("a.txt"), 10), fixtureFile(QStringLiteral("b.txt"), 10)};
        m_controller->attachmentList().addFiles(files);
        AttachmentsWindow* window = m_controller->attachmentsWindow();
        window->show();
        QVERIFY(!window->undoButton()->isVisible());
        QTest::mouseClick(window->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_controller->attachments(), QStringList());
        QVERIFY(window->undoButton()->isVisible());
        QTest::mouseClick(window->undoButton(), Qt::LeftButton);
        QCOMPARE(m_controller->attachments(), files);
        QVERIFY(!window->undoButton()->isVisible());
    }

    // New Message asks before it throws anything away, and takes the draft with it.
    void newMessage_data()
    {
        // `asked` tells whether a question must come, `cleared` whether the message is empty
        // afterwards. The empty row is cleared without a question, as nothing could be lost.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("discard") << "Draft"
                                 << "Discard" << true << true;
        QTest::newRow("cancel") << "Draft"
                                << "Cancel" << true << false;
        QTest::newRow("empty: no question") << ""
                                            << "" << false << true;
    }
    void newMessage()
    {
        QFETCH(QString, subject);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, cleared);
        // Each row has its own draft file. A draft kept by the "cancel" row could otherwise end
        // the wait below before this row's draft is written.
        const QString draftFile =
            m_dir.filePath(QStringLiteral("draft-%1.json").arg(QString::fromLatin1(QTest::currentDataTag())));
        m_controller->setDraftStore(std::make_unique<DraftStore>(draftFile));
        mainWindow()->setSubject(subject);
        if (!subject.isEmpty()) {
            mainWindow()->message()->setPlainText(QStringLiteral("Text"));
            mainWindow()->setWebPageAddress(QStringLiteral("https://example.org/"));
            m_controller->attachmentList().addFiles({fixtureFile(QStringLiteral("n.txt"), 1)});
            QTRY_VERIFY(QFile::exists(draftFile)); // written while typing, after a pause
        }
        const QStringList questions =
            answering({answer}, [&] { mainWindow()->trigger(MainWindow::Command::NewMessage); });
        QCOMPARE(questions.size(), asked ? 1 : 0);
        // The subject, body, page address, attachments and draft file go together or stay
        // together; a cancel that lost just one of them would fail here.
        QCOMPARE(mainWindow()->subject().isEmpty(), cleared);
        QCOMPARE(mainWindow()->message()->document()->isEmpty(), cleared);
        QCOMPARE(mainWindow()->webPageAddress().isEmpty(), cleared);
        QCOMPARE(m_controller->attachments().isEmpty(), cleared);
        QCOMPARE(QFile::exists(draftFile), !cleared);
    }

private:
    // Asks the controller each time, because init() replaces the controller and its window for
    // every test.
    MainWindow* mainWindow() { return m_controller->mainWindow(); }

    // Chooses the people as a group named Customers and turns the group question off, so a test
    // that uses this sees only the questions it is about. Tests of the group question call
    // onGroupChosen() themselves.
    void queue(const QList<Person>& people)
    {
        m_controller->onGroupChosen({QStringLiteral("Customers"), people});
        m_prefs->setValue(K::confirmGroupSend, false);
    }

    /// A file of this many bytes (sparse, so that big ones cost nothing).
    QString fixtureFile(const QString& name, qint64 size)
    {
        // Opening for writing empties an existing file of that name, and resize() then sets the
        // length without writing content. A test cannot go on without its file, so a failure stops
        // the whole program.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

    // Saves a picture of the widget for people to look at, in the folder "screenshots" under
    // VEMKO_BINARY_DIR or, without that variable, under the current folder. The result of saving
    // is not checked, so a missing picture fails no test.
    static void grabTo(QWidget* widget, const QString& name)
    {
        const QString dir =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        widget->grab().save(dir + QLatin1Char('/') + name);
    }

    // One folder for all tests of the run, deleted at the end. Members are destroyed in reverse
    // order, so the controller and the preferences are gone before the folder that holds their
    // files.
    QTemporaryDir m_dir;
    QString m_prefsFile;
    // Shared with the controller, so a value a test sets here is the one the controller reads.
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
};

// Makes a main() with a QApplication, which the windows need, and runs the private slots as tests.
// The .moc file is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(TestCompose)
#include "tst_compose.moc"
