/*
 * Checks the user guide from its text up to the window. The text of a language is fetched and
 * split into sections by static functions of UserGuideWindow, so those tests need no window;
 * others build a guide of their own or reach the controller's guide by pressing F1. kSectionIds is
 * the measure for both languages and also gives the row of a section in the contents list. For the
 * shortcuts, sectionText and tableKeys read the keys out of the guide, and collectMenuShortcuts
 * gathers those of the menus to compare. The controller is made once in initTestCase and shared by
 * the tests that need one.
 */
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "PreviewWindow.h"
#include "RecipientsWindow.h"
#include "RunHistoryWindow.h"
#include "UserGuideWindow.h"
#include "VemkoController.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTranslator>

namespace {

// The order counts: the ids are compared as a list, and a position here is used as a row of the
// contents, with "preview" at row 4. A section added to the guide must be added here at the same
// place.
const QStringList kSectionIds = {
    QStringLiteral("start"),       QStringLiteral("writing"),  QStringLiteral("recipients"),
    QStringLiteral("attachments"), QStringLiteral("preview"),  QStringLiteral("sending"),
    QStringLiteral("history"),     QStringLiteral("log"),      QStringLiteral("preferences"),
    QStringLiteral("shortcuts"),   QStringLiteral("scripting")};

QString sectionText(const QList<UserGuideWindow::Section>& sections, const QString& id)
{
    for (const UserGuideWindow::Section& section : sections) {
        if (section.id == id)
            return section.markdown;
    }
    // An unknown id gives an empty text, which tableKeys turns into an empty list; the shortcut
    // test then fails on its minimum number of keys.
    return {};
}

// The keys column of every row of the shortcut tables ("| Send | Ctrl+Return |").
QStringList tableKeys(const QString& markdown)
{
    QStringList keys;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('|'));
        // A row of two columns has three bars and so splits into four cells, the outer two empty:
        // "| Send | Ctrl+Return |" has its key in cell 2. Prose and tables of another width are
        // passed over.
        if (cells.size() != 4 || !line.startsWith(QLatin1Char('|')))
            continue;
        const QString key = cells.at(2).trimmed();
        // Leaves out the divider and the heading row. The heading is known by its English and
        // German wording, so a guide in another language needs its word added, or it would be
        // taken for a key.
        if (key.startsWith(QLatin1String("---")) || key == QLatin1String("Keys") || key == QLatin1String("Tasten"))
            continue;
        keys << key;
    }
    return keys;
}

// Descends into submenus, adding their commands to the same set. The portable form spells a key
// the same way on every platform and in every language, which makes it comparable with the guide's
// text.
void collectMenuShortcuts(const QMenu* menu, QSet<QString>& into)
{
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions) {
        if (action->menu())
            collectMenuShortcuts(action->menu(), into);
        else if (!action->shortcut().isEmpty())
            into << action->shortcut().toString(QKeySequence::PortableText);
    }
}

} // namespace

// The user guide: its sections in both languages, the section F1 opens, and a shortcut table that
// matches the menus.
class TestUserGuide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("prefs.conf")), nullptr);
        m_controller = std::make_unique<VemkoController>(m_prefs, DeliveryFactory());
        m_controller->setUpFields();
        m_controller->mainWindow()->show();
    }

    void cleanupTestCase() { m_controller.reset(); }

    // Each language has every section, in the same order, each with a text of its own; the window's
    // table of contents lists them all and shows the one picked.
    void sections_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("English") << "en"
                                 << "Getting started";
        QTest::newRow("German") << "de"
                                << "Erste Schritte";
    }
    void sections()
    {
        QFETCH(QString, language);
        QFETCH(QString, firstTitle);
        const QList<UserGuideWindow::Section> sections =
            UserGuideWindow::parseSections(UserGuideWindow::documentText(language));
        QStringList ids;
        for (const UserGuideWindow::Section& section : sections) {
            ids << section.id;
            // The section's text must begin with its own heading, from which the parser has taken
            // the {#id} marker; the marker's content is what section.id holds.
            QVERIFY2(section.markdown.startsWith(QStringLiteral("## ") + section.title + QLatin1Char('\n')),
                     qPrintable(section.id));
            QVERIFY2(!section.markdown.contains(QLatin1String("{#")), qPrintable(section.id));
            // Guards against a heading with next to no text. At least 101 characters beyond the
            // title are needed, of which "## " and the two line breaks take 5, leaving 96.
            QVERIFY2(section.markdown.size() > section.title.size() + 100, qPrintable(section.id));
        }
        // Catches a missing, extra or misplaced section. As a failed comparison leaves the
        // function, first() below is not reached with an empty list.
        QCOMPARE(ids, kSectionIds);
        QCOMPARE(sections.first().title, firstTitle);
    }

    void contentsListsEverySection()
    {
        UserGuideWindow guide;
        QCOMPARE(guide.contents()->count(), kSectionIds.size());
        for (int i = 0; i < guide.contents()->count(); ++i)
            QCOMPARE(guide.contents()->item(i)->text(), guide.sections().at(i).title);
        QCOMPARE(guide.currentSection(), QStringLiteral("start"));
        // Selecting the row is all that is done here; the guide has to change its section and its
        // text in response.
        guide.contents()->setCurrentRow(kSectionIds.indexOf(QStringLiteral("preview")));
        QCOMPARE(guide.currentSection(), QStringLiteral("preview"));
        QVERIFY(guide.browser()->toPlainText().startsWith(QStringLiteral("Preview and test messages")));
        QVERIFY(!guide.browser()->toPlainText().contains(QStringLiteral("Getting started")));
        // An id the guide doesn't have leads back to the first section, even though another one
        // was showing.
        guide.showSection(QStringLiteral("no-such-section"));
        QCOMPARE(guide.currentSection(), QStringLiteral("start"));
    }

    void parseSectionsKeepsTextBetweenHeadings()
    {
        // The line before the first heading is dropped, while a ### heading stays inside its
        // section. A blank line is put after the heading and the final line break is cut off. A
        // heading without a marker still makes a section, with an empty id.
        const auto sections = UserGuideWindow::parseSections(
            QStringLiteral("Before.\n## One {#one}\nText one.\n### Sub\nMore.\n## Two\nText two.\n"));
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).id, QStringLiteral("one"));
        QCOMPARE(sections.at(0).markdown, QStringLiteral("## One\n\nText one.\n### Sub\nMore."));
        QCOMPARE(sections.at(1).id, QString());
        QCOMPARE(sections.at(1).title, QStringLiteral("Two"));
        QCOMPARE(sections.at(1).markdown, QStringLiteral("## Two\n\nText two."));
    }

    // F1, pressed in a window, opens the guide at that window's section.
    void f1OpensTheWindowsSection_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("title");
        QTest::newRow("Contacts") << "contacts"
                                  << "recipients"
                                  << "Recipients and lists";
        QTest::newRow("main") << "main"
                              << "writing"
                              << "Writing the message and tags";
        QTest::newRow("Attachments") << "attachments"
                                     << "attachments"
                                     << "Attachments and the web page";
        QTest::newRow("Preview") << "preview"
                                 << "preview"
                                 << "Preview and test messages";
        QTest::newRow("Preferences") << "preferences"
                                     << "preferences"
                                     << "Preferences";
        QTest::newRow("Sent Recipients") << "recipients"
                                         << "sending"
                                         << "Sending and what each outcome means";
        QTest::newRow("History") << "history"
                                 << "history"
                                 << "After a crash: Resume and History";
    }
    void f1OpensTheWindowsSection()
    {
        QFETCH(QString, window);
        QFETCH(QString, section);
        QFETCH(QString, title);
        // The history window is asked for through showRunHistory before the array below reads its
        // pointer.
        if (window == QLatin1String("history"))
            m_controller->showRunHistory(QString());
        // The names in the list below must stand in the same order as these pointers, from
        // "contacts" at 0 to "history" at 6. A window name in the data must be in that list, since
        // indexOf gives -1 for any other.
        QWidget* const windows[] = {m_controller->contactsWindow(),    m_controller->mainWindow(),
                                    m_controller->attachmentsWindow(), m_controller->previewWindow(),
                                    m_controller->preferencesWindow(), m_controller->recipientsWindow(),
                                    m_controller->runHistoryWindow()};
        QWidget* target =
            windows[QStringList{"contacts", "main", "attachments", "preview", "preferences", "recipients", "history"}
                        .indexOf(window)];
        QVERIFY(target);
        target->show();
        target->raise();
        target->activateWindow();
        // A shortcut is matched in the active window, so the key may be sent only after activation
        // has taken effect; activateWindow merely asks for it.
        QVERIFY(QTest::qWaitForWindowActive(target));
        QTest::keyClick(target, Qt::Key_F1);
        UserGuideWindow* guide = m_controller->userGuideWindow();
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
        QCOMPARE(guide->currentSection(), section);
        QVERIFY2(guide->browser()->toPlainText().startsWith(title), qPrintable(guide->browser()->toPlainText()));
        // Closed again so that in the next row a visible guide proves that F1 opened it.
        guide->close();
    }

    // The guide follows the installed translation, not the locale as such.
    void germanGuideWithTheGermanTranslation()
    {
        // The run has to start without a translation, or the change to "de" below would prove
        // nothing.
        QCOMPARE(UserGuideWindow::currentLanguage(), QStringLiteral("en"));
        QTranslator german;
        QVERIFY(german.load(QStringLiteral(":/i18n/Vemko_de.qm")));
        QVERIFY(QCoreApplication::installTranslator(&german));
        QCOMPARE(UserGuideWindow::currentLanguage(), QStringLiteral("de"));
        {
            // Built after the translator is installed, so it picks the German text, and destroyed
            // at the end of this block while the translator is still in place.
            UserGuideWindow guide;
            QCOMPARE(guide.contents()->item(0)->text(), QStringLiteral("Erste Schritte"));
            guide.showSection(QStringLiteral("recipients"));
            QVERIFY(guide.browser()->toPlainText().startsWith(QStringLiteral("Empfänger und Listen")));
        }
        // Taken out so that the tests after this one run with English texts again.
        QCoreApplication::removeTranslator(&german);
        // A language without a guide of its own gets the English one.
        QCOMPARE(UserGuideWindow::documentText(QStringLiteral("fr")), UserGuideWindow::documentText("en"));
    }

    // Every key in the guide's tables is a command's key in the menus or the formatting bar, and
    // every menu command with a key is in the table.
    void shortcutTableMatchesTheMenus_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
    }
    void shortcutTableMatchesTheMenus()
    {
        QFETCH(QString, language);
        QSet<QString> menuKeys;
        const QList<QAction*> menus = m_controller->mainWindow()->menuBar()->actions();
        for (const QAction* action : menus) {
            if (action->menu())
                collectMenuShortcuts(action->menu(), menuKeys);
        }
        // Kept apart from the menu keys because the two are held to different rules: a menu key
        // must be in the guide, while a toolbar key may be there but doesn't have to be.
        QSet<QString> barKeys;
        const QList<QToolBar*> bars = m_controller->mainWindow()->findChildren<QToolBar*>();
        for (const QToolBar* bar : bars) {
            const QList<QAction*> actions = bar->actions();
            for (const QAction* action : actions) {
                if (!action->shortcut().isEmpty())
                    barKeys << action->shortcut().toString(QKeySequence::PortableText);
            }
        }
        // Two known keys show that the collecting worked. With an empty set of menu keys the last
        // loop below would have nothing to check and would pass.
        QVERIFY(menuKeys.contains(QStringLiteral("F1")));
        QVERIFY(barKeys.contains(QStringLiteral("Ctrl+K")));

        const QString table = sectionText(UserGuideWindow::parseSections(UserGuideWindow::documentText(language)),
                                          QStringLiteral("shortcuts"));
        const QStringList keys = tableKeys(table);
        QVERIFY(keys.size() > 20);
        for (const QString& key : keys) {
            // A key must come back unchanged from being parsed and written again. The German guide
            // therefore has to write Ctrl as well, since Strg is no portable name.
            const QString portable =
                QKeySequence::fromString(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
            QVERIFY2(portable == key, qPrintable(key));
            QVERIFY2(menuKeys.contains(key) || barKeys.contains(key), qPrintable(key + " is no command's key"));
        }
        for (const QString& key : std::as_const(menuKeys))
            QVERIFY2(keys.contains(key), qPrintable(key + " is missing from the guide"));
    }

private:
    // Declared first and so removed last, after the controller and the preferences whose file lies
    // in it.
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
};

QTEST_MAIN(TestUserGuide)
#include "tst_userguide.moc"
