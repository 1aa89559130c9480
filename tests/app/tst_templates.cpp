// A message kept as a template file and started again from it, and the files that are no template.
#include "AttachmentListModel.h"
#include "ControllerFixture.h"
#include "FreshParts.h"
#include "MainWindow.h"
#include "MessageTemplate.h"
#include "PreviewWindow.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace K = PreferenceKeys;

// QtTest calls init and cleanup around every test function and data row, so each gets a new
// controller. m_files belongs to the test object instead and lasts for the whole run, so the tests
// must not share file names in it.
class TestTemplates : public ControllerFixture
{
    Q_OBJECT

    QTemporaryDir m_files;

    // Goes through the preview rather than a delivery to get the finished message: recipient 0 is
    // selected first, and the bytes are copied out before the window is hidden. A recipient must
    // have been set beforehand.
    QByteArray firstPreviewed()
    {
        m_controller->showPreview();
        m_controller->previewWindow()->showRecipient(0);
        const QByteArray composed = m_controller->previewWindow()->composed();
        m_controller->previewWindow()->hide();
        return composed;
    }

    // Searches the main window's children anew on every call and gives null when no box is open,
    // so it can be polled by the QTRY macros for a box both appearing and going away.
    QMessageBox* box() const { return m_controller->mainWindow()->findChild<QMessageBox*>(); }

    // Waits for a box, clicks the button whose text is exactly the one given, then waits until the
    // box is gone. The QVERIFY and QFAIL macros return from this function alone, so after a
    // failure here the calling test still runs on.
    void answer(const QString& button)
    {
        QTRY_VERIFY(box());
        QMessageBox* question = box();
        for (QAbstractButton* candidate : question->buttons())
            if (candidate->text() == button) {
                candidate->click();
                QTRY_VERIFY(!box());
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button %1 in \"%2\"").arg(button, question->text())));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_files.isValid());
        setUpController(QStringLiteral("Me"));
    }
    void cleanup() { tearDownController(); }

    // Takes the preview's bytes as the reference, saves, replaces the controller, opens the file
    // and previews again. The individual checks in between tell which part got lost when the bytes
    // differ.
    void aTemplateGivesTheSameMessageAfterAQuit()
    {
        // A message with tags, formatting, an image of its own, a file and a page address.
        QFile report(m_files.filePath(QStringLiteral("agenda.txt")));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.write("09:00 welcome\n");
        report.close();
        m_controller->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann"));
        MainWindow* window = m_controller->mainWindow();
        window->setSubject(QStringLiteral("Welcome, {name}"));
        QTextDocument* document = window->message()->document();
        QImage logo(12, 8, QImage::Format_ARGB32);
        logo.fill(Qt::darkCyan);
        // The image is registered under the URL that the HTML below names in its src. The same URL
        // is used after reopening to read the restored image back out of the document.
        document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo-1")), logo);
        window->message()->setHtml(QStringLiteral("<p>Dear <b>{name}</b>,</p><p><img src=\"logo-1\"> see you "
                                                  "at <i>10:00</i>.</p>"));
        m_controller->attachmentList().addFiles({report.fileName()});
        window->setWebPageAddress(QStringLiteral("https://example.org/event"));
        const QByteArray before = firstPreviewed();
        QVERIFY(before.contains("Dear"));

        const QString path = m_files.filePath(QStringLiteral("welcome.vemko-template"));
        QVERIFY(m_controller->saveTemplate(path));
        // A file that can't be opened yields an empty object. Its version then reads as 0 and its
        // image list as empty, so the two comparisons below fail instead of passing by accident.
        const QJsonObject file = [&path] {
            QFile saved(path);
            return saved.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(saved.readAll()).object() : QJsonObject();
        }();
        QCOMPARE(file.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(file.value(QStringLiteral("images")).toArray().size(), 1);

        // Quit, and start again with another message and the plain format.
        tearDownController();
        setUpController(QStringLiteral("Me"));
        // With plain text selected here, the Html found after opening can only have come from the
        // template.
        m_prefs->setValue(K::selectedContentType, int(ContentType::PlainText));
        m_controller->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann"));
        // The earlier pointer belonged to the controller that was torn down, so it has to be
        // fetched again.
        window = m_controller->mainWindow();
        window->setSubject(QStringLiteral("Something else"));
        // This call must return while its question is still open, because the next statement is
        // what answers it. A call that blocked until the box closed would hang the test.
        m_controller->openTemplate(path);
        answer(QStringLiteral("Replace")); // the message in the window is not lost unasked

        QCOMPARE(window->subject(), QStringLiteral("Welcome, {name}"));
        QCOMPARE(m_prefs->getSelectedContentType(), ContentType::Html);
        QCOMPARE(m_controller->attachments(), QStringList{report.fileName()});
        QCOMPARE(window->webPageAddress(), QStringLiteral("https://example.org/event"));
        const QImage restored = window->message()
                                    ->document()
                                    ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo-1")))
                                    .value<QImage>();
        // QImage's comparison also looks at the pixel format, and an image read back from a file
        // may arrive in another one. Converting it to the format of logo leaves size and pixels to
        // decide.
        QCOMPARE(restored.convertToFormat(QImage::Format_ARGB32), logo);
        QCOMPARE(withoutFreshParts(firstPreviewed()), withoutFreshParts(before));

        // The file is first in File ▸ Recent Templates, where it opens again.
        QCOMPARE(m_prefs->recentTemplates(), QStringList{path});
        const QMenu* recent = window->findChild<QMenu*>(QStringLiteral("recentTemplatesMenu"));
        QCOMPARE(recent->actions().size(), 1);
        // Just the end of the entry is compared, which leaves what stands before the file name
        // free.
        QVERIFY(recent->actions().first()->text().endsWith(QLatin1String("welcome.vemko-template")));
    }

    // Every row gives the bytes of a file and a part of the explanation the box must contain. The
    // first is valid up to the point where it breaks off inside a string; the second is sound JSON
    // without the format entry.
    void aFileThatIsNoTemplateChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"format\": \"vemko-template\", \"version\": 1, \"subj")
                                  << QStringLiteral("not a Vemko template");
        QTest::newRow("another JSON file")
            << QByteArray("{\"subject\": \"Hi\", \"html\": \"\"}") << QStringLiteral("not a Vemko template");
        // The reason stops after the version number without closing its bracket, since it is
        // matched as a part of the box's text.
        QTest::newRow("a newer version")
            << QByteArray("{\"format\": \"vemko-template\", \"version\": 2, \"subject\": \"Hi\", \"html\": \"\"}")
            << QStringLiteral("newer version of Vemko (template version 2");
        QTest::newRow("a subject that is no text")
            << QByteArray("{\"format\": \"vemko-template\", \"version\": 1, \"subject\": 7}")
            << QStringLiteral("not a Vemko template");
        QTest::newRow("a damaged image")
            << QByteArray("{\"format\": \"vemko-template\", \"version\": 1, \"subject\": \"Hi\", \"html\": \"\", "
                          "\"images\": [{\"name\": \"a\", \"png\": \"not base64!\"}]}")
            << QStringLiteral("image in it is damaged");
        QTest::newRow("no file") << QByteArray() << QString();
    }
    void aFileThatIsNoTemplateChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // The row's tag becomes the file name, so rows can't find each other's files, and the row
        // without content gets a path where nothing exists.
        const QString path =
            m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".vemko-template"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        MainWindow* window = m_controller->mainWindow();
        window->setSubject(QStringLiteral("Keep me"));
        window->message()->setPlainText(QStringLiteral("and me"));

        // The window already holds a message here, yet the first box must be the refusal and not
        // the Replace question: an unreadable file is turned down before anything is asked.
        m_controller->openTemplate(path);
        QTRY_VERIFY(box());
        QVERIFY(box()->text().contains(QLatin1String("could not be opened")));
        QVERIFY2(box()->informativeText().contains(reason), qPrintable(box()->informativeText()));
        QCOMPARE(window->subject(), QStringLiteral("Keep me"));
        QCOMPARE(window->message()->toPlainText(), QStringLiteral("and me"));
        QVERIFY(m_prefs->recentTemplates().isEmpty());
    }

    // The folders in the path were not created, so the file can't be opened for writing. The
    // caller must learn of it through the return value, the user through a box, and the path must
    // stay out of the recent templates.
    void aTemplateThatCannotBeWrittenSaysSo()
    {
        m_controller->mainWindow()->setSubject(QStringLiteral("Hi"));
        QVERIFY(!m_controller->saveTemplate(m_files.filePath(QStringLiteral("no/such/folder/t.vemko-template"))));
        QTRY_VERIFY(box());
        QVERIFY(box()->text().contains(QLatin1String("could not be saved")));
        QVERIFY(m_prefs->recentTemplates().isEmpty());
    }
};

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
