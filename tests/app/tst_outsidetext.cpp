/*
 * Puts markup, links and image addresses into the places where outside text enters the program,
 * then checks that windows show them as plain characters and that rendering loads only the
 * message's own images. ControllerFixture supplies the controller, preferences and folder, which
 * init() and cleanup() set up and tear down around each test and data row. FakeDelivery plays the
 * mail server: a run waits on its open deliveries until the test finishes them. The image tests
 * ask a MessageBrowser's document what it refused, while the window test fills and opens the
 * windows and walks through their widgets.
 */
#include "AttachmentListModel.h"
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "ControllerFixture.h"
#include "MainWindow.h"
#include "MessageBrowser.h"
#include "PlainToolTip.h"
#include "PreviewWindow.h"
#include "RecipientsWindow.h"
#include "VemkoController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QtEndian>
#include <sys/resource.h>

namespace K = PreferenceKeys;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space, so it gets its own cap on one allocation.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime finds this function by its name at startup, hence the C linkage
    // and the place outside the unnamed namespace. The cap is 2 GiB for a single allocation.
    return "max_allocation_size_mb=2048";
}
#endif

namespace {

/// Should a window ever load file:///dev/zero, the test fails at this cap instead of taking the
/// machine's memory until the kernel ends some process.
void capMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    // 4 GiB. The cast comes before the shift because 4 << 30 does not fit in an int.
    const rlim_t cap = rlim_t(4) << 30;
    // The hard limit is lowered as well, so an ordinary process cannot raise it again and the cap
    // holds for the rest of the run.
    const rlimit limit{cap, cap};
    // RLIMIT_AS counts reserved address space, not just memory in use, which is why an
    // AddressSanitizer build has to leave it alone.
    QVERIFY(setrlimit(RLIMIT_AS, &limit) == 0);
#endif
}

/// What a hostile list, server or page puts in every field it can: markup, a live link, and an
/// image that never ends loading.
const QString kMarkup = QStringLiteral("<b>bold</b><img src='file:///dev/zero'><a href='x'>link</a>");
/// The same for a file's name, which holds no slash.
const QString kFileMarkup = QStringLiteral("<b>bold<i>italic<img src=x.png>");
/// Either, where it would render.
const QLatin1String kRendered("<b>bold");

// Returns a complete PNG that decodes to the given size. The tests use 3 × 2 pixels, which cannot
// be mistaken for the 24 × 24 box drawn in place of a refused image.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The CRC that PNG requires after each chunk: it starts with all bits set, takes the lowest bit
// first and is inverted at the end. pngDeclaring() needs it right, or a decoder could reject the
// header for its checksum before looking at the size.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed. Without the cast a byte such as 0x89 would widen to 0xffffff89 and
        // disturb the upper 24 bits.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is a mask of all ones when the lowest bit is set and zero otherwise,
        // which replaces a branch. A crc of 2 becomes 1, while 3 becomes 1 ^ 0xedb88320 =
        // 0xedb88321.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// The start of a PNG that declares a picture of width × height: a few bytes that would take
/// gigabytes once decoded.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // The chunk type takes bytes 0 to 3, so the width lands at offset 4 and the height at offset
    // 8, both big-endian as PNG demands.
    QByteArray header("IHDR");
    header += QByteArray(8, '\0');
    qToBigEndian(width, header.data() + 4);
    qToBigEndian(height, header.data() + 8);
    // The length is given because the literal contains zero bytes; without it the array would end
    // before the first of them.
    header += QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray chunk(4, '\0');
    // The length field counts the data only, 4 + 4 + 5 = 13 bytes, and not the four bytes of the
    // chunk type.
    qToBigEndian(quint32(13), chunk.data());
    chunk += header;
    QByteArray crc(4, '\0');
    // The checksum covers type and data, but not the length field, so it is taken over header and
    // not over chunk.
    qToBigEndian(crc32(header), crc.data());
    // 8 + 4 + 17 + 4 = 33 bytes in all. For 100000 × 100000 pixels at four bytes each, decoding
    // would take 40 GB.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk + crc;
}

// For "text/html" and the bytes "ab" this gives "data:text/html;base64,YWI=". The temporary from
// toBase64() lives until the end of the full expression, so the view into it stays valid while
// arg() copies it.
QString dataUrl(const QByteArray& type, const QByteArray& bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QLatin1String(bytes.toBase64()));
}

// Lists the image addresses in document order, as the HTML wrote them, whether or not the images
// were loaded.
QList<QUrl> imagesOf(const QTextDocument* document)
{
    QList<QUrl> urls;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                urls << QUrl(it.fragment().charFormat().toImageFormat().name());
    return urls;
}

// Quotes a value for a CSV file, doubling the quotes inside it: a"b becomes "a""b". It works on a
// copy because replace() changes the string in place.
QString csvField(const QString& value)
{
    return u'"' + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

} // namespace

/// Text and pages from outside are data: nothing they hold renders as markup in a window, and
/// rendering them loads nothing but the message's own parts.
class TestOutsideText : public ControllerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first, so that the cap is in force before any window or document exists.
        capMemory();
        // The run's journals, which the history window reads, go to a folder of the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    }

    // Runs before each data row too, so no row sees windows or preferences objects that another
    // row's controller is still using.
    void init() { setUpController(QStringLiteral("Me Myself")); }

    // Alerts are top-level windows, so those still open after the controller is torn down are
    // removed here. Otherwise the next row would walk through them as well.
    void cleanup()
    {
        tearDownController();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(window))
                window->deleteLater();
        // Deferred deletions normally wait for an event loop. Sending them now makes sure that the
        // boxes are gone before the next row begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void onlyTheMessagesOwnImagesShow_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("notice");
        const QString noAddress = QStringLiteral("1 image without a web address is not shown.");
        QTest::newRow("a part of the message") << "cid:logo@example.org" << true << "";
        QTest::newRow("a part it does not hold") << "cid:other@example.org" << false << noAddress;
        QTest::newRow("a small data: image") << dataUrl("image/png", png({3, 2})) << true << "";
        // Base64 makes the payload a third longer, so the address exceeds kMaxDataUrl characters
        // even before its prefix is counted.
        QTest::newRow("a data: image too long")
            << dataUrl("image/png", QByteArray(MessageDocument::kMaxDataUrl, 'x')) << false << noAddress;
        // This address is shorter than that of the small image, which is shown, so its length
        // cannot be the reason for refusing it.
        QTest::newRow("a data: image of gigabytes")
            << dataUrl("image/png", pngDeclaring(100000, 100000)) << false << noAddress;
        // The bytes are those of the small image that is shown; only the declared type differs.
        QTest::newRow("data: that is no image") << dataUrl("text/html", png({3, 2})) << false << noAddress;
        QTest::newRow("a local file") << "file:///etc/passwd" << false << noAddress;
        QTest::newRow("an endless file") << "file:///dev/zero" << false << noAddress;
        QTest::newRow("a relative path") << "logo.png" << false << noAddress;
        // The notice names the host alone, without the path or the address in the query.
        QTest::newRow("a remote image") << "https://tracker.example.com/p.gif?id=ann@example.org" << false
                                        << "1 image from tracker.example.com is not shown.";
    }
    void onlyTheMessagesOwnImagesShow()
    {
        QFETCH(QString, source);
        QFETCH(bool, shown);
        QFETCH(QString, notice);
        MessageBrowser browser;
        // The part is keyed by its content id without the "cid:" that the image address carries.
        browser.showHtml(QStringLiteral("<p>Hello</p><img src=\"%1\">").arg(source),
                         {{QStringLiteral("logo@example.org"), png({3, 2})}});
        browser.resize(300, 200);
        browser.grab(); // lays the document out and paints it, loading what it would load

        const QUrl url(source);
        QCOMPARE(imagesOf(browser.document()), QList<QUrl>{url});
        // A refused image has a resource as well, a placeholder of another size. The type is
        // therefore the same in every row, and the size tells the two cases apart.
        const QVariant image = browser.document()->resource(QTextDocument::ImageResource, url);
        QCOMPARE(image.typeId(), QMetaType::QImage);
        QCOMPARE(image.value<QImage>().size() == QSize(3, 2), shown);
        QCOMPARE(browser.messageDocument()->refusedUrls().contains(url), !shown);
        QCOMPARE(browser.notShownNotice(), notice);
    }

    void theNoticeCountsByHost()
    {
        MessageBrowser browser;
        QString html;
        // The counts are out of order on purpose, so that the order in the notice has to come from
        // sorting. The three hosts with the most images are named, b with 4, d with 3 and c with
        // 2; a and e, with one each, become "2 more from 2 other places".
        const std::pair<const char*, int> hosts[] = {
            {"a.example", 1}, {"b.example", 4}, {"c.example", 2}, {"d.example", 3}, {"e.example", 1}};
        for (const auto& [host, count] : hosts)
            for (int i = 0; i < count; ++i)
                html += QStringLiteral("<img src=\"http://%1/%2.png\">").arg(QLatin1String(host)).arg(i);
        // Images without a host are left out of the ranking and counted in a sentence of their own
        // at the end.
        html += QStringLiteral("<img src=\"file:///a\"><img src=\"file:///b\">");
        browser.showHtml(html);
        QCOMPARE(browser.notShownNotice(),
                 QStringLiteral("4 images from b.example are not shown. 3 images from d.example are not shown. "
                                "2 images from c.example are not shown. 2 more from 2 other places. "
                                "2 images without a web address are not shown."));
    }

    // The page part as the run fetched it, with every way a page can name something outside:
    // nothing is read, nobody is connected to, the boxes are counted, and a click goes nowhere.
    void previewLoadsNothingFromOutside()
    {
        // Listens on a free local port, so that any attempt to load the "remote" images would be
        // seen as a connection.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&connections] { ++connections; });
        const QString remote = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        // Both arguments go in with one arg() call. The markup is escaped because it has to reach
        // the title attribute as text and not break up the page.
        const QString page =
            QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file:///etc/passwd\"></head>"
                           "<body background=\"file:///dev/zero\"><p>The page</p>"
                           "<img src=\"file:///dev/zero\"><img src=\"%1/x.png\">"
                           "<img src=\"%1/y.png\" width=\"40\" height=\"30\"><img src=\"file:///etc/passwd\">"
                           "<p><a href=\"file:///etc/passwd\">passwords</a> "
                           "<span title=\"%2\">titled</span></p></body></html>")
                .arg(remote, kMarkup.toHtmlEscaped());
        // Hands the page over at once, so the run needs no network to obtain it.
        m_controller->setPageSource(
            [page](const QString&, const RunController::PageDone& done) { done(PageOutcome::fetched(page)); });
        mainWindow()->setWebPageAddress(QStringLiteral("https://example.org/page.html"));
        mainWindow()->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann"));
        mainWindow()->setSubject(QStringLiteral("News"));
        mainWindow()->message()->setHtml(QStringLiteral("<p>Dear Ann</p>"));
        m_controller->send();
        QTRY_COMPARE(FakeDelivery::requests.size(), 1);

        // The delivery is still open here, so the preview is taken in the middle of a run; it is
        // finished only at the end of the test.
        m_controller->showPreview();
        PreviewWindow* preview = m_controller->previewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QVERIFY(!preview->imagesNotice()->isVisible()); // the message itself names no image
        const int pageTab = preview->tabs()->indexOf(preview->pageBody());
        // An index above 0 means that the page is not the first tab, so the next line really
        // switches tabs.
        QVERIFY(pageTab > 0);
        preview->tabs()->setCurrentIndex(pageTab);
        MessageBrowser* view = preview->pageBody();
        // Painting makes the document lay itself out and ask for its resources, which the checks
        // below depend on.
        preview->grab();
        QVERIFY(view->toPlainText().contains(QStringLiteral("The page")));

        const QList<QUrl>& refused = view->messageDocument()->refusedUrls();
        for (const QString& url : QStringList{QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///dev/zero"),
                                              remote + QStringLiteral("/x.png"), remote + QStringLiteral("/y.png")})
            QVERIFY2(refused.contains(QUrl(url)), qPrintable(url));
        for (const QUrl& url : imagesOf(view->document())) {
            const QImage image = view->document()->resource(QTextDocument::ImageResource, url).value<QImage>();
            // The declared width of 40 and height of 30 on y.png do not change the placeholder
            // itself.
            QCOMPARE(image.size(), QSize(24, 24)); // the box
        }
        QVERIFY(preview->imagesNotice()->isVisible());
        // x.png and y.png make two for the host, and the two file: images make two without one.
        // The stylesheet and the background name the same files but are not images in the text, so
        // they add nothing.
        QCOMPARE(preview->imagesNotice()->text(), QStringLiteral("2 images from 127.0.0.1 are not shown. "
                                                                 "2 images without a web address are not shown."));

        // A click on the link goes nowhere; a hover shows where it points, and a title as written.
        const auto centreOf = [view](const QString& text) {
            // Goes two characters into the found text, so that the point lies inside the word and
            // not on its edge, where a click or hover could miss it.
            QTextCursor cursor = view->document()->find(text);
            cursor.setPosition(cursor.selectionStart() + 2);
            return view->cursorRect(cursor).center();
        };
        // The signal shows that the click did hit the link. The unchanged text and the empty
        // source then show that the view did not follow it.
        QSignalSpy clicks(view, &QTextBrowser::anchorClicked);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("passwords")));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toUrl(), QUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY(view->toPlainText().contains(QStringLiteral("The page")));
        QVERIFY(view->source().isEmpty());
        for (const auto& [text, tip] : {std::pair{QStringLiteral("passwords"), QStringLiteral("file:///etc/passwd")},
                                        std::pair{QStringLiteral("titled"), kMarkup}}) {
            const QPoint at = centreOf(text);
            // The event is built by hand and sent to the viewport, so the test need not wait for a
            // real mouse to rest there.
            QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &hover);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), plainToolTip(tip));
            QToolTip::hideText();
        }

        // Gives a connection made late the time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(connections, 0);
        FakeDelivery::first().finish();
    }

    // HTML pasted into the editor, or restored from a draft, may name images and titles too.
    void theEditorLoadsNothingEither()
    {
        QTextEdit* editor = mainWindow()->message();
        editor->setHtml(QStringLiteral("<p><span title=\"%1\">titled</span></p><img src=\"file:///dev/zero\">")
                            .arg(kMarkup.toHtmlEscaped()));
        mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        mainWindow()->grab();
        // The cast has to succeed: the editor must work on a MessageDocument, since that is the
        // class that keeps the list of refused addresses.
        const auto* document = qobject_cast<const MessageDocument*>(editor->document());
        QVERIFY(document);
        QVERIFY(document->refusedUrls().contains(QUrl(QStringLiteral("file:///dev/zero"))));

        QTextCursor cursor = editor->document()->find(QStringLiteral("titled"));
        cursor.setPosition(cursor.selectionStart() + 2);
        const QPoint at = editor->cursorRect(cursor).center();
        QHelpEvent hover(QEvent::ToolTip, at, editor->viewport()->mapToGlobal(at));
        QApplication::sendEvent(editor->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), plainToolTip(kMarkup));
        QToolTip::hideText();
    }

    // Markup in every field that comes from outside, and every window that shows them open: no
    // label renders it, no tooltip holds it unescaped, and each window does show it, as written.
    void everyWindowShowsOutsideTextAsWritten_data()
    {
        // The column holds a class name. Each row checks all visible windows for rendered markup,
        // but counts the text shown only in windows of that class.
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "MainWindow";
        QTest::newRow("contacts") << "ContactsWindow";
        QTest::newRow("recipients") << "RecipientsWindow";
        QTest::newRow("run history") << "RunHistoryWindow";
        QTest::newRow("attachments") << "AttachmentsWindow";
        QTest::newRow("preview") << "PreviewWindow";
        QTest::newRow("alert") << "QMessageBox";
    }
    void everyWindowShowsOutsideTextAsWritten()
    {
        QFETCH(QString, window);
        openEveryWindowWithMarkup();

        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            const bool counted = top->inherits(window.toLatin1().constData());
            QList<QWidget*> widgets = top->findChildren<QWidget*>();
            // findChildren() returns descendants only, so the window itself is added by hand.
            widgets.prepend(top);
            for (QWidget* widget : widgets) {
                const QString where =
                    QStringLiteral("%1 in %2").arg(widget->objectName(), QLatin1String(top->metaObject()->className()));
                // Qt guesses whether a tooltip is rich text, so raw markup there would render.
                // Escaped, "<b>bold" reads "&lt;b&gt;bold" and no longer matches kRendered.
                QVERIFY2(!widget->toolTip().contains(kRendered), qPrintable(where));
                QStringList texts;
                if (auto* label = qobject_cast<QLabel*>(widget)) {
                    // Raw markup is allowed in a label only if its format is plain text; in any
                    // other format it has to be escaped.
                    QVERIFY2(label->textFormat() == Qt::PlainText || !label->text().contains(kRendered),
                             qPrintable(where));
                    texts << label->text();
                } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                    texts << button->text(); // always plain
                } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                    texts << line->text();
                } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
                    for (int i = 0; i < box->count(); ++i)
                        texts << box->itemText(i);
                } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
                    // Cells are painted as plain text; their tooltips are rich text unless escaped.
                    const QAbstractItemModel* model = view->model();
                    // Walks the top-level rows only, since rowCount() and index() are called
                    // without a parent.
                    for (int row = 0; row < model->rowCount(); ++row) {
                        for (int column = 0; column < model->columnCount(); ++column) {
                            const QModelIndex index = model->index(row, column);
                            QVERIFY2(!index.data(Qt::ToolTipRole).toString().contains(kRendered), qPrintable(where));
                            texts << index.data().toString();
                        }
                    }
                }
                if (counted)
                    for (const QString& text : texts)
                        shown += text.contains(kRendered);
            }
        }
        // Without this check a window that was not open, or that left the text out, would pass
        // because there was nothing in it to find.
        QVERIFY2(shown > 0, "the window shows none of the outside text");
    }

private:
    MainWindow* mainWindow() { return m_controller->mainWindow(); }

    // The steps build on each other: the list gives the group its people, the run gives the
    // history its refusals, and the windows are shown last, when all the text is in place.
    // Changing the order can leave a window with no outside text to show.
    void openEveryWindowWithMarkup()
    {
        // A list in a folder, both named with markup, whose names, extra column and problems hold it.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + kFileMarkup);
        // The row's name is part of the folder name, so each row writes files of its own.
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + u'/' + kFileMarkup + QStringLiteral(".pdf");
        QFile attachment(file);
        QVERIFY(attachment.open(QIODevice::WriteOnly));
        attachment.write("%PDF");
        attachment.close();
        QFile list(folder + u'/' + kFileMarkup + QStringLiteral(".csv"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        QStringList rows{QStringLiteral("Email,First Name,Last Name,") + csvField(kMarkup)};
        // arg() replaces every %1 at once, so one quoted value fills all three columns.
        rows << QStringLiteral("ann@example.org,%1,%1,%1").arg(csvField(kMarkup));
        rows << QStringLiteral("%1 <bob@example.org>,%1,%1,%1").arg(csvField(kMarkup));
        rows << QStringLiteral("%1,%1,%1,%1").arg(csvField(kMarkup)); // no address: a problem that quotes it
        list.write(rows.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        list.close();
        ContactsWindow* contacts = m_controller->contactsWindow();
        contacts->setAddressBook(AddressBook::load(list.fileName()), list.fileName());
        // The whole group is sent to, no question about that holds up send(), and the run goes on
        // after a refusal, so that each person's refusal can carry the markup.
        m_prefs->setValue(K::wholeGroup, true);
        m_prefs->setValue(K::confirmGroupSend, false);
        m_prefs->setValue(K::continueAfterRefusal, true);
        // The group goes by the list file's name without ".csv", so the name of the file itself
        // becomes outside text.
        QVERIFY(contacts->selectGroup(kFileMarkup));
        QVERIFY(m_controller->hasPeopleQueue());

        // The page's title becomes the subject; the file is attached; the server answers with markup.
        m_controller->setPageCapture([] {
            return CapturedPage{QStringLiteral("https://example.org/page.html"), kMarkup};
        });
        m_controller->webPage();
        m_controller->setPageSource([](const QString&, const RunController::PageDone& done) {
            done(PageOutcome::fetched(QStringLiteral("<p>The page</p>")));
        });
        m_controller->attachmentList().addFiles({file});
        m_controller->send();
        // Refuses one delivery after another until none is open. The second condition keeps the
        // loop going before the first request has been made, when the list of open deliveries is
        // empty too.
        while (!FakeDelivery::open.isEmpty() || FakeDelivery::requests.isEmpty()) {
            QTRY_VERIFY(!FakeDelivery::open.isEmpty());
            FakeDelivery::first().finish(DeliveryOutcome::Kind::Refused, kMarkup, 550);
            // Lets the run open its next delivery before the loop condition looks again; otherwise
            // the loop could end after the first person.
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!m_controller->isRunning());
        // The run left nobody queued: the preview shows one of the list's people, named with markup.
        mainWindow()->setRecipient(QStringLiteral("ann@example.org"), kMarkup);

        // A server whose name the alert of an accepted test message quotes.
        m_prefs->setValue(K::serverAddress, kMarkup);
        m_controller->testEmail();
        QTRY_VERIFY(!FakeDelivery::open.isEmpty());
        FakeDelivery::first().finish();
        // And one that quotes it in its details, as the run's alerts may.
        m_controller->doAlert(QStringLiteral("The server said:"), kMarkup);
        m_controller->showStatus(kMarkup);
        // Looks for the bare word because the tooltip holds the markup escaped, where "<b>bold"
        // would not be found.
        QTRY_VERIFY(mainWindow()->statusLine()->toolTip().contains(QLatin1String("bold")));

        mainWindow()->show();
        contacts->show();
        m_controller->recipientsWindow()->show();
        m_controller->showRunHistory(QString());
        m_controller->attachmentsWindow()->show();
        // The preferences window has no row of its own, but while visible it goes through the same
        // label and tooltip checks in each row.
        m_controller->showPreferences();
        m_controller->showPreview();
        QTRY_VERIFY(QApplication::activeModalWidget() || QApplication::topLevelWidgets().size() > 1);
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
