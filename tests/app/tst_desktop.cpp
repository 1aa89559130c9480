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
#include "UserGuideWindow.h"
#include "VemkoApplication.h"
#include "VemkoController.h"
#include "WidgetAdapters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

/// The letter after a single '&', lower case; none when the text has no mnemonic.
QChar mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

/// The mnemonics used twice in a window, among its fields' labels, buttons, group boxes and (for a
/// main window) menu titles: "text and other text" for each.
QStringList mnemonicClashes(QWidget* window)
{
    QStringList clashes;
    QHash<QChar, QString> letters;
    const auto take = [&](const QString& text) {
        const QChar letter = mnemonic(text);
        if (letter.isNull())
            return;
        if (letters.contains(letter))
            clashes << text + QStringLiteral(" and ") + letters.value(letter);
        letters.insert(letter, text);
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy())
            take(label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        take(button->text());
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        take(box->title());
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* menu : main->menuBar()->actions())
            take(menu->text());
    return clashes;
}

} // namespace

// The desktop's conventions: menus and their keys, mnemonics, window titles, closing keys.
class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE"))
            installLocalizedStrings(QLocale());
        QApplication::setApplicationDisplayName(QStringLiteral("Vemko"));
        VemkoApplication::installIconTheme();
        m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("prefs.conf")), nullptr);
        m_controller = std::make_unique<VemkoController>(m_prefs, DeliveryFactory());
        m_controller->setUpFields();
        m_controller->mainWindow()->show();
        m_controller->showUserGuide();
        m_controller->showAbout();
        m_controller->showRunHistory(QString());
        m_controller->readUnsubscribeRequests();
        m_controller->setLogOpener([](const QString&) { return false; });
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/Corvane Software/Vemko");
        QVERIFY(QDir().mkpath(folder));
        QFile log(folder + QStringLiteral("/Vemko.log"));
        QVERIFY(log.open(QIODevice::Append));
        log.close();
        m_controller->showLog();
    }

    void cleanupTestCase() { m_controller.reset(); }

    // Each menu holds its commands, each with a mnemonic of its own; no two commands share keys,
    // and the keys work from every window.
    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("File") << "&File"
                              << QStringList{"&New Message",
                                             "Open Recipient &List…",
                                             "Recent Lis&ts",
                                             "&Send",
                                             "Ch&eck the Server Settings",
                                             "Send This Message to &Me",
                                             "Take &Browser Page",
                                             "&Add Files…",
                                             "&Quit"};
        QTest::newRow("Edit") << "&Edit" << QStringList{"&Undo",
                                                        "&Redo",
                                                        "Cu&t",
                                                        "&Copy",
                                                        "&Paste",
                                                        "Select &All",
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
            QVERIFY2(!letter.isNull() && !letters.contains(letter), qPrintable(action->text()));
            letters.insert(letter);
            if (!action->shortcut().isEmpty())
                QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        }
        QCOMPARE(texts, actions);
    }

    void shortcutsAreUnique()
    {
        QHash<QKeySequence, QString> seen;
        for (QAction* action : m_controller->mainWindow()->findChildren<QAction*>()) {
            if (action->shortcut().isEmpty())
                continue;
            QVERIFY2(!seen.contains(action->shortcut()),
                     qPrintable(action->text() + QStringLiteral(" and ") + seen.value(action->shortcut())));
            seen.insert(action->shortcut(), action->text());
        }
        QVERIFY(seen.contains(QKeySequence(QStringLiteral("Ctrl+,"))));
        QVERIFY(seen.contains(QKeySequence(QStringLiteral("F1"))));
    }

    void shortcutsWorkFromEveryWindow()
    {
        QWidget* attachments = m_controller->attachmentsWindow();
        attachments->show();
        attachments->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(attachments));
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
        const QStringList clashes = mnemonicClashes(window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        window->show();
        const QString dir =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QVERIFY(window->grab().save(
            dir + QStringLiteral("/window-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    // In every language, each menu's commands and the main window's fields, buttons and menu titles
    // have mnemonics of their own. With VEMKO_TEST_TRANSLATE=1 and LANGUAGE=de the test runs in
    // German (ctest's tst_desktop_de). The other windows are checked in English by windows().
    void mnemonicsAreUniqueInEveryLanguage()
    {
        for (QAction* title : m_controller->mainWindow()->menuBar()->actions()) {
            QMenu* menu = title->menu();
            if (!menu)
                continue;
            QHash<QChar, QString> letters;
            for (QAction* action : menu->actions()) {
                const QChar letter = mnemonic(action->text());
                if (action->isSeparator() || letter.isNull())
                    continue;
                QVERIFY2(!letters.contains(letter),
                         qPrintable(action->text() + QStringLiteral(" and ") + letters.value(letter)));
                letters.insert(letter, action->text());
            }
        }
        for (QWidget* window :
             std::initializer_list<QWidget*>{m_controller->mainWindow(), m_controller->doNotMailWindow(),
                                             m_controller->unsubscribeRequestsDialog()}) {
            const QStringList clashes = mnemonicClashes(window);
            QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        }
    }

    void secondaryWindowsClose_data()
    {
        QTest::addColumn<QWidget*>("window");
        QTest::addColumn<QKeySequence>("keys");
        VemkoController& c = *m_controller;
        const QList<std::pair<const char*, QWidget*>> windows{{"preferences", c.preferencesWindow()},
                                                              {"contacts", c.contactsWindow()},
                                                              {"attachments", c.attachmentsWindow()},
                                                              {"recipients", c.recipientsWindow()},
                                                              {"preview", c.previewWindow()},
                                                              {"guide", c.userGuideWindow()},
                                                              {"about", c.aboutDialog()},
                                                              {"history", c.runHistoryWindow()}};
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
        QProgressBar* bar = m_controller->mainWindow()->progressBar();
        QVERIFY(!bar->isVisible());
        m_controller->progressBar().startAnimation();
        QVERIFY(bar->isVisible());
        m_controller->progressBar().stopAnimation();
        QVERIFY(!bar->isVisible());
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
