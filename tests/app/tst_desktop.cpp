/*
 * Starts the application's controller once on temporary preferences and checks its real widgets
 * for menu commands, shortcuts, mnemonics, titles, Tab order, closing keys and the progress bar.
 * The helper functions gather the mnemonics a window shows at once, walk its tab pages and name
 * the widget that has the focus. The slots ending in _data feed rows to the test of the same name,
 * and the rows for windows carry live pointers taken from the controller. The tests share that one
 * controller and its windows, so a page, a text or a focus changed in one is still there in the
 * next.
 */
#include "AboutDialog.h"
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "DoNotMailWindow.h"
#include "LocalizedStrings.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "PreviewWindow.h"
#include "RecipientsWindow.h"
#include "RunHistoryWindow.h"
#include "SetupPanel.h"
#include "UserGuideWindow.h"
#include "VemkoApplication.h"
#include "VemkoController.h"
#include "WidgetAdapters.h"
#include "WindowsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

namespace {

/// The letter after a single '&', lower case; none when the text has no mnemonic.
QChar mnemonic(const QString& text)
{
    // The bound stops one short of the end, so a '&' that closes the text has no letter after it
    // and counts for nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // "&&" stands for a literal ampersand, so both characters are passed over: "A && &B" gives
        // 'b', not '&'.
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    // The null QChar means no mnemonic; callers test it with isNull().
    return {};
}

/// The mnemonics used twice among what a window shows at once: its fields' labels, buttons, group
/// boxes, tab titles and (for a main window) menu titles: "text and other text" for each. A page of
/// a tab widget that is not current is checked when it is.
QStringList mnemonicClashes(QWidget* window)
{
    QStringList clashes;
    // Maps each letter to the last text that used it.
    QHash<QChar, QString> letters;
    const auto take = [&](const QString& text) {
        const QChar letter = mnemonic(text);
        if (letter.isNull())
            return;
        if (letters.contains(letter))
            clashes << text + QStringLiteral(" and ") + letters.value(letter);
        // The newer text replaces the older one, so a third use is reported against the second:
        // "&Save", "&Send", "&Stop" give "&Send and &Save", then "&Stop and &Send".
        letters.insert(letter, text);
    };
    // isVisibleTo() asks whether the widget would show if the window did, so a window that is
    // still closed can be checked too, while widgets on tab pages that are not current are left
    // out.
    const auto shown = [window](QWidget* widget) { return widget->isVisibleTo(window); };
    // Only a label with a buddy counts: its mnemonic moves the focus to the buddy, and without one
    // an '&' in the text is no shortcut.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && shown(label))
            take(label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (shown(button))
            take(button->text());
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        if (shown(box))
            take(box->title());
    // All the titles of a shown tab widget are taken, not just the current one, since the tab bar
    // offers them together.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        if (shown(tabs))
            for (int i = 0; i < tabs->count(); ++i)
                take(tabs->tabText(i));
    // Only the menu titles compete with the window's own letters. The commands inside a menu use
    // theirs while it is open, and are checked menu by menu in the tests.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* menu : main->menuBar()->actions())
            take(menu->text());
    return clashes;
}

/// The clashes of the window on each page of each of its tab widgets, with the page named.
QStringList mnemonicClashesOnEveryPage(QWidget* window)
{
    // Covers windows without tab widgets as well. A clash on the page that is current at the start
    // is listed here without a page name and again below with it.
    QStringList clashes = mnemonicClashes(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // The page is put back after the walk, so that the next tab widget, the screenshots and
        // later tests find the window as it was.
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // mnemonicClashes() sees current pages only, so each page has to be brought forward
            // before it is asked. One tab widget is walked at a time while the others stay on
            // their page.
            tabs->setCurrentIndex(i);
            for (const QString& clash : mnemonicClashes(window))
                clashes << tabs->tabText(i) + QStringLiteral(": ") + clash;
        }
        tabs->setCurrentIndex(current);
    }
    clashes.removeDuplicates();
    return clashes;
}

/// What a test calls a widget that has the focus: its name, else what it says.
QString focusName(const QWidget* widget)
{
    // QApplication::focusWidget() is null when no widget of the application has the focus.
    if (!widget)
        return QStringLiteral("(none)");
    // The accessible name comes before the button text because a button that shows just an icon
    // may have no text. Button text is returned with its '&', hence "Prev&iew" in the expected Tab
    // order.
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    // A child of a combo box, such as the line edit of an editable one, goes by the name of the
    // combo box.
    if (widget->parentWidget() && qobject_cast<const QComboBox*>(widget->parentWidget()))
        return focusName(widget->parentWidget());
    return widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName();
}

} // namespace

// The desktop's conventions: menus and their keys, mnemonics, window titles, closing keys.
class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startWindows(m_dir.filePath(QStringLiteral("prefs.conf")), m_prefs, m_controller));
        // These windows are opened before any rows are built, as windows() fails on a null
        // pointer.
        m_controller->mainWindow()->show();
        m_controller->showUserGuide();
        m_controller->showAbout();
        m_controller->showRunHistory(QString());
        m_controller->readUnsubscribeRequests();
        m_controller->showLog();
    }

    // The controller and its windows go while the QApplication still exists; widgets must not
    // outlive it.
    void cleanupTestCase() { m_controller.reset(); }

    // Each menu holds its commands, each with a mnemonic of its own; no two commands share keys,
    // and the keys work from every window.
    void menus_data()
    {
        // The rows hold the exact texts in menu order, '&' and '…' included, with submenus by
        // their titles and separators left out. A command that is added, renamed or moved needs
        // the same change here.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("File") << "&File"
                              << QStringList{"&New Message",
                                             "New from Tem&plate…",
                                             "&Recent Templates",
                                             "Sa&ve as Template…",
                                             "Open Recipient &List…",
                                             "Recent Lis&ts",
                                             "&Send",
                                             "Sen&d Later…",
                                             "Ch&eck the Server Settings",
                                             "Send This Message to &Me",
                                             "E&xport Messages…",
                                             "Take &Browser Page",
                                             "&Add Files…",
                                             "&Quit"};
        QTest::newRow("Edit") << "&Edit"
                              << QStringList{"&Undo",
                                             "&Redo",
                                             "Cu&t",
                                             "&Copy",
                                             "&Paste",
                                             "Select &All",
                                             "Insert &Field",
                                             "&Do-Not-Mail List…",
                                             "Read Unsubscribe Re&quests…",
                                             "Pr&eferences…"};
        QTest::newRow("View") << "&View" << QStringList{"&Contacts", "&Attachments", "Sent &Recipients",
                                                        "&Preview",  "&Log",         "Open Log &File"};
        QTest::newRow("Help") << "&Help"
                              << QStringList{"User &Guide", "Vemko &Website", "Vemko in the &Software Centre",
                                             "&About Vemko"};
    }
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, actions);
        QMenuBar* bar = m_controller->mainWindow()->menuBar();
        QMenu* found = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == menu)
                found = action->menu();
        QVERIFY(found);
        QStringList texts;
        QSet<QChar> letters;
        for (QAction* action : found->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            const QChar letter = mnemonic(action->text());
            // A command without a mnemonic fails here, whereas mnemonicsAreUniqueInEveryLanguage()
            // lets it pass.
            QVERIFY2(!letter.isNull() && !letters.contains(letter), qPrintable(action->text()));
            letters.insert(letter);
            // Qt's default context would limit the keys to the window that holds the action; the
            // application context makes them work from the other windows too.
            if (!action->shortcut().isEmpty())
                QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        }
        QCOMPARE(texts, actions);
    }

    void shortcutsAreUnique()
    {
        QHash<QKeySequence, QString> seen;
        // Takes in all actions below the main window, not just those in menus. When two enabled
        // actions share keys in the same context, Qt finds the shortcut ambiguous and triggers
        // neither.
        for (QAction* action : m_controller->mainWindow()->findChildren<QAction*>()) {
            if (action->shortcut().isEmpty())
                continue;
            QVERIFY2(!seen.contains(action->shortcut()),
                     qPrintable(action->text() + QStringLiteral(" and ") + seen.value(action->shortcut())));
            seen.insert(action->shortcut(), action->text());
        }
        // Two keys that must be taken, which also shows that the loop met real shortcuts.
        QVERIFY(seen.contains(QKeySequence(QStringLiteral("Ctrl+,"))));
        QVERIFY(seen.contains(QKeySequence(QStringLiteral("F1"))));
    }

    void shortcutsWorkFromEveryWindow()
    {
        QWidget* attachments = m_controller->attachmentsWindow();
        attachments->show();
        attachments->activateWindow();
        // Shortcuts are matched against the active window, so the key must wait until the desktop
        // has activated this one.
        QVERIFY(QTest::qWaitForWindowActive(attachments));
        // Closed first, so that a visible preview afterwards can only come from the key press.
        m_controller->previewWindow()->close();
        QTest::keyClick(attachments, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(m_controller->previewWindow()->isVisible());
    }

    // Every window's title, and mnemonics used once in it.
    void windows_data()
    {
        QTest::addColumn<QWidget*>("window");
        QTest::addColumn<QString>("title");
        VemkoController& c = *m_controller;
        // The cast is needed because a test row checks each value's type against its column: a
        // MainWindow pointer is not accepted where a QWidget pointer is declared.
        QTest::newRow("main") << static_cast<QWidget*>(c.mainWindow()) << "Vemko";
        QTest::newRow("preferences") << static_cast<QWidget*>(c.preferencesWindow()) << "Preferences";
        QTest::newRow("contacts") << static_cast<QWidget*>(c.contactsWindow()) << "Contacts";
        QTest::newRow("attachments") << static_cast<QWidget*>(c.attachmentsWindow()) << "Attachments";
        QTest::newRow("recipients") << static_cast<QWidget*>(c.recipientsWindow()) << "Sent Recipients";
        QTest::newRow("preview") << static_cast<QWidget*>(c.previewWindow()) << "Preview";
        QTest::newRow("guide") << static_cast<QWidget*>(c.userGuideWindow()) << "User Guide";
        QTest::newRow("about") << static_cast<QWidget*>(c.aboutDialog()) << "About Vemko";
        QTest::newRow("history") << static_cast<QWidget*>(c.runHistoryWindow()) << "Run History";
        QTest::newRow("do-not-mail") << static_cast<QWidget*>(c.doNotMailWindow()) << "Do-Not-Mail List";
        QTest::newRow("unsubscribe requests")
            << static_cast<QWidget*>(c.unsubscribeRequestsDialog()) << "Read Unsubscribe Requests";
    }
    void windows()
    {
        QFETCH(QWidget*, window);
        QFETCH(QString, title);
        QVERIFY(window);
        // The desktop shows "Title — Vemko": the title itself names the window only.
        QCOMPARE(window->windowTitle(), title);
        const QStringList clashes = mnemonicClashesOnEveryPage(window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        window->show();
        const QString dir =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        // The file is named after the row, so "main" gives window-main.png. An image that cannot
        // be saved fails the test.
        QVERIFY(window->grab().save(
            dir + QStringLiteral("/window-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    // In every language, each menu's commands and what each window shows at once (every page of
    // Preferences, the main window with its menu titles) have mnemonics of their own. With
    // VEMKO_TEST_TRANSLATE=1 and LANGUAGE=de the test runs in German (ctest's tst_desktop_de).
    void mnemonicsAreUniqueInEveryLanguage()
    {
        for (QAction* title : m_controller->mainWindow()->menuBar()->actions()) {
            QMenu* menu = title->menu();
            if (!menu)
                continue;
            QHash<QChar, QString> letters;
            for (QAction* action : menu->actions()) {
                // A translated command may go without a mnemonic; only a letter used twice in one
                // menu is an error.
                const QChar letter = mnemonic(action->text());
                if (action->isSeparator() || letter.isNull())
                    continue;
                QVERIFY2(!letters.contains(letter),
                         qPrintable(action->text() + QStringLiteral(" and ") + letters.value(letter)));
                letters.insert(letter, action->text());
            }
        }
        VemkoController& c = *m_controller;
        QStringList clashes;
        // The list's type is spelled out because the pointers are of different classes, from which
        // no common type could be deduced.
        for (QWidget* window : std::initializer_list<QWidget*>{
                 c.mainWindow(), c.preferencesWindow(), c.contactsWindow(), c.attachmentsWindow(), c.recipientsWindow(),
                 c.previewWindow(), c.userGuideWindow(), c.aboutDialog(), c.runHistoryWindow(), c.doNotMailWindow(),
                 c.unsubscribeRequestsDialog()})
            for (const QString& clash : mnemonicClashesOnEveryPage(window))
                clashes << window->windowTitle() + QStringLiteral(": ") + clash;
        // Clashes are gathered from all the windows before the check, so one run lists them all.
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("\n"))));
    }

    // Tab goes through the main window in reading order: the fields, every control of the
    // formatting bar, the message, the log panel, Preview and Send last; then the set-up panel
    // above the fields, and round again. In the message Tab is text and Ctrl+Tab leaves it.
    void tabFollowsTheReadingOrder()
    {
        MainWindow* window = m_controller->mainWindow();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* first = window->findChild<QWidget*>(QStringLiteral("to"));
        QVERIFY(first);
        first->setFocus();
        QTextEdit* message = window->message();
        QStringList order;
        QWidget* focus = first;
        // The limit ends the walk if the focus never comes back to the first field. The fixed part
        // has 24 stops, which leaves room for the set-up panel.
        for (int steps = 0; steps < 60; ++steps) {
            order << focusName(focus);
            // The message must be empty on arrival, as its whole text is compared with a single
            // tab; undo() then empties it again. Ctrl+Shift+Tab must lead back to "Link…", the
            // stop before, after which the focus is returned so that Ctrl+Tab can carry the walk
            // forward.
            if (focus == message) {
                QTest::keyClick(message, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), message);
                QCOMPARE(message->toPlainText(), QStringLiteral("\t"));
                message->undo();
                QTest::keyClick(message, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
                QCOMPARE(focusName(QApplication::focusWidget()), QStringLiteral("Link…"));
                message->setFocus();
                QTest::keyClick(message, Qt::Key_Tab, Qt::ControlModifier);
            } else {
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            focus = QApplication::focusWidget();
            if (focus == first)
                break;
        }
        const QStringList reading{"Recipient address", "Contacts",      "Recipient name", "Subject", "Web page address",
                                  "Take browser page", "Font",          "Font size",      "Bold",    "Italic",
                                  "Underline",         "Text Colour…",  "Align Left",     "Centre",  "Align Right",
                                  "Justify",           "Bulleted List", "Numbered List",  "Link…",   "Message",
                                  "Log filter",        "Log",           "Prev&iew",       "Send"};
        // If Send was never reached the index is -1, the slice below is empty and the comparison
        // fails.
        const qsizetype send = order.indexOf(QStringLiteral("Send"));
        QCOMPARE(order.mid(0, send + 1), reading);
        // What follows Send is the panel above the fields, when it is shown.
        auto* panel = window->findChild<SetupPanel*>();
        QVERIFY(panel);
        // With the panel hidden the walk ends at Send: 24 stops, index 23, and 24 > 24 is false.
        // Any stop in a visible panel makes it true.
        QCOMPARE(order.size() > send + 1, panel->isVisible());
    }

    void secondaryWindowsClose_data()
    {
        QTest::addColumn<QWidget*>("window");
        QTest::addColumn<QKeySequence>("keys");
        VemkoController& c = *m_controller;
        // The main window is not in the list: it has to stay open while the others close.
        const QList<std::pair<const char*, QWidget*>> windows{{"preferences", c.preferencesWindow()},
                                                              {"contacts", c.contactsWindow()},
                                                              {"attachments", c.attachmentsWindow()},
                                                              {"recipients", c.recipientsWindow()},
                                                              {"preview", c.previewWindow()},
                                                              {"guide", c.userGuideWindow()},
                                                              {"about", c.aboutDialog()},
                                                              {"history", c.runHistoryWindow()}};
        // Each window gives two rows, such as "guide Esc" and "guide Ctrl+W", so it is shown again
        // and closed once with each key.
        for (const auto& [name, window] : windows) {
            QTest::addRow("%s Esc", name) << window << QKeySequence(Qt::Key_Escape);
            QTest::addRow("%s Ctrl+W", name) << window << QKeySequence(Qt::CTRL | Qt::Key_W);
        }
    }
    void secondaryWindowsClose()
    {
        QFETCH(QWidget*, window);
        QFETCH(QKeySequence, keys);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        QVERIFY(!window->isVisible());
        QVERIFY(m_controller->mainWindow()->isVisible());
    }

    void idleProgressBarIsHidden()
    {
        // isVisible() also depends on the parents, so this test relies on the main window having
        // been shown in initTestCase().
        QProgressBar* bar = m_controller->mainWindow()->progressBar();
        QVERIFY(!bar->isVisible());
        // The bar is driven through the controller's adapter and observed on the widget itself,
        // which checks that the two are connected.
        m_controller->progressBar().startAnimation();
        QVERIFY(bar->isVisible());
        m_controller->progressBar().stopAnimation();
        QVERIFY(!bar->isVisible());
    }

private:
    // Members are destroyed in reverse order, so the folder with the preferences file is removed
    // last.
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
};

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
