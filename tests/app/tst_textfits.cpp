/*
 * Measures the texts in the program's windows against the widgets that show them, and in a
 * translated run also looks for texts left in English. One controller, filled with a list and a
 * message in initTestCase, serves the whole run, so the tests share its state. everyTextFits picks
 * a window from it for each data row, saves a picture, passes the widget to cutOffTexts and, when
 * translated, to englishTexts with the set from translatedSources, and lastly compares the
 * window's size with a screen. Both checks return descriptions of what they found, and an empty
 * list is a pass. Smaller tests first try the checks on windows with known results.
 */
#include "AboutDialog.h"
#include "AddressBook.h"
#include "AttachmentsWindow.h"
#include "ContactsWindow.h"
#include "LocalizedStrings.h"
#include "LogPanel.h"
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
#include "WindowsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

/// The text as it is painted: a single '&' marks the mnemonic and takes no room.
QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the character after it as it stands: "Pre&view" becomes
        // "Preview" and "A && B" becomes "A & B". An ampersand at the very end has nothing to mark
        // and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// Measures line by line, because horizontalAdvance treats its argument as a single line and would
// add up the widths of all of them.
int widest(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Names a widget by its object name, or by its class when it has none, followed by the start of
// its text in quotes. aSqueezedTextIsFound searches the results for a name, a space and a quote,
// so it depends on this layout.
QString where(const QWidget* widget, const QString& text)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName(),
             text.left(60));
}

/// Each text inside `area` that does not fit the widget showing it, with the room it needs and has.
QStringList cutOffTexts(QWidget* area)
{
    QStringList cut;
    // isVisibleTo ignores whether area itself is on screen, but leaves out what is hidden inside
    // it, such as the pages of a tab widget that are not selected. That is why the preferences
    // take one data row per tab.
    const auto shown = [area](const QWidget* widget) { return widget->isVisibleTo(area) && widget->width() > 0; };
    // A text that needs exactly the room it has passes; one pixel more is reported.
    const auto check = [&cut](const QWidget* widget, const QString& text, int needs, int has) {
        if (needs > has)
            cut << QStringLiteral("%1 needs %2 px, has %3").arg(where(widget, text)).arg(needs).arg(has);
    };

    for (QLabel* label : area->findChildren<QLabel*>()) {
        if (!shown(label) || label->text().isEmpty())
            continue;
        QString text = label->text();
        // Markup would count as width, so rich text is reduced to its plain text first. Under
        // AutoText the label decides by content, and mightBeRichText makes the same decision here.
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        // contentsRect leaves out the frame but not the label's own margin, so that comes off on
        // every side: with a margin of 4, a contents width of 100 leaves 92 for the text.
        const QRect room =
            label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        // A wrapping label answers a lack of width with more lines, so what can run short is its
        // height. A label on one line is judged by its width instead.
        if (label->wordWrap())
            check(label, text, label->heightForWidth(label->contentsRect().width()), label->contentsRect().height());
        else
            check(label, text, widest(label->fontMetrics(), shownText(text)), room.width());
    }

    for (QAbstractButton* button : area->findChildren<QAbstractButton*>()) {
        if (!shown(button) || button->text().isEmpty() || button->inherits("QTabBar"))
            continue;
        const auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            continue; // the text is its tooltip
        const QString text = shownText(button->text());
        const int advance = widest(button->fontMetrics(), text);
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            // The style works out the contents rectangle from the option's own rectangle, which
            // initFrom copies from the button. That part begins beside the indicator, so the width
            // taken by the box or circle is not counted as room for the text.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QStyle::SubElement contents =
                qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            check(button, text, advance, button->style()->subElementRect(contents, &option, button).width());
        } else {
            // The button's own measure of the room its text and icon take, against its width.
            check(button, text, button->sizeHint().width(), button->width());
        }
    }

    for (QGroupBox* box : area->findChildren<QGroupBox*>()) {
        if (!shown(box) || box->title().isEmpty())
            continue;
        check(box, box->title(), widest(box->fontMetrics(), shownText(box->title())), box->contentsRect().width());
    }

    for (QTabBar* bar : area->findChildren<QTabBar*>()) {
        if (!shown(bar))
            continue;
        // A tab's rectangle includes the padding the style puts around its title, so the same
        // padding is added to what the text needs.
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const QString text = shownText(bar->tabText(i));
            // A tab scrolled out of the bar is as cut off as one whose text is elided.
            check(bar, text, widest(bar->fontMetrics(), text) + space, bar->rect().contains(tab) ? tab.width() : 0);
        }
    }
    return cut;
}

/// The catalogue's texts that have a translation of their own: one of them shown in a translated
/// window is English left behind.
QSet<QString> translatedSources()
{
    QSet<QString> sources;
    QFile file(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/translations/Vemko_de.ts"));
    // An unreadable catalogue gives an empty set, with which englishTexts finds nothing. The
    // callers therefore have to notice it: everyTextFits checks for an empty set, and
    // anEnglishTextIsFound expects a match.
    if (!file.open(QIODevice::ReadOnly))
        return sources;
    QXmlStreamReader xml(&file);
    QString source;
    // readNextStartElement returns false at a closing tag too, not just at the end of the file.
    // Without the atEnd condition the loop would stop at the first element that closes and miss
    // the messages after it.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            // The source comes before its translation within a message, so it is kept here until
            // the translation is read.
            source = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
            // Translations that depend on a number hold their forms in child elements, which
            // readElementText treats as an error unless told to include them.
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // A text left untranslated, or the same in both languages, would not show that
            // anything was forgotten. Sources of up to three characters are dropped as well, so
            // "To:" would be left out and a word of four letters kept.
            if (!translation.isEmpty() && translation != source && source.size() > 3)
                sources.insert(shownText(source));
        } else if (!xml.isStartElement()) {
            xml.readNext();
        }
    }
    return sources;
}

/// The visible texts inside `area` that are a catalogue's English text.
QStringList englishTexts(QWidget* area, const QSet<QString>& english)
{
    QStringList found;
    // The whole text must match, with the mnemonic marker removed on both sides, so a button
    // "Pre&view" is found under "Preview". A name that is merely shown, such as one from a list,
    // is not in the set.
    const auto look = [&](const QWidget* widget, const QString& text) {
        if (widget->isVisibleTo(area) && english.contains(shownText(text)))
            found << where(widget, text);
    };
    for (QLabel* label : area->findChildren<QLabel*>())
        look(label, label->text());
    for (QAbstractButton* button : area->findChildren<QAbstractButton*>())
        look(button, button->text());
    for (QGroupBox* box : area->findChildren<QGroupBox*>())
        look(box, box->title());
    // Titles of unselected tabs are looked at too, since the bar shows them whichever page is
    // open.
    for (QTabBar* bar : area->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            look(bar, bar->tabText(i));
    return found;
}

} // namespace

// Every window at its default size, in the language of the run, shows each label, button, group
// title and tab title whole; a screenshot of each is kept. With VEMKO_TEST_TRANSLATE=1 and
// LANGUAGE=de it runs in German (ctest's tst_textfits_de).
class TestTextFits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // m_prefs and m_controller are empty until this call has filled them, and the tests below
        // use them without asking again.
        QVERIFY(startWindows(m_dir.filePath(QStringLiteral("prefs.conf")), m_prefs, m_controller));

        // A list with columns of its own, so that Contacts shows them too.
        const QString list = m_dir.filePath(QStringLiteral("attendees.csv"));
        QFile csv(list);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("Email,First Name,Last Name,Company\r\n"
                  "ann@example.org,Ann,Archer,Archer & Sons\r\n"
                  "bob@example.org,Bob,Baker,Bakery\r\n");
        // Written data may still sit in the file's buffer, so the file is closed before
        // AddressBook::load reads it by its path. Its base name, attendees, is also the name
        // everyTextFits passes to selectGroup.
        csv.close();
        m_controller->contactsWindow()->setAddressBook(AddressBook::load(list), list);

        m_controller->mainWindow()->show();
        m_controller->showLog();
        m_controller->mainWindow()->message()->setPlainText(QStringLiteral("Dear {toName},"));
        m_controller->mainWindow()->setSubject(QStringLiteral("Board meeting"));
        m_controller->mainWindow()->setRecipient(QStringLiteral("ann@example.org"), QStringLiteral("Ann Archer"));
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->mainWindow()));
    }

    void cleanupTestCase() { m_controller.reset(); }

    // The check itself: a window of texts squeezed too narrow is caught, text by text, and the same
    // texts given room pass.
    void aSqueezedTextIsFound()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        const QString longText = QStringLiteral("A text far too long for the room it is given here");
        auto* label = new QLabel(longText);
        label->setObjectName(QStringLiteral("label"));
        // The text stands here twice, so at 60 pixels it needs many lines, while the fixed height
        // set below has room for one.
        auto* wrapped = new QLabel(longText + QLatin1Char(' ') + longText);
        wrapped->setObjectName(QStringLiteral("wrapped"));
        wrapped->setWordWrap(true);
        auto* button = new QPushButton(QStringLiteral("&") + longText);
        button->setObjectName(QStringLiteral("button"));
        auto* box = new QCheckBox(longText);
        box->setObjectName(QStringLiteral("box"));
        auto* group = new QGroupBox(longText);
        group->setObjectName(QStringLiteral("group"));
        auto* tabs = new QTabWidget;
        for (int i = 0; i < 4; ++i)
            tabs->addTab(new QWidget, QStringLiteral("A long tab title %1").arg(i));
        for (QWidget* widget : std::initializer_list<QWidget*>{label, wrapped, button, box, group, tabs})
            layout->addWidget(widget);
        for (QWidget* widget : std::initializer_list<QWidget*>{label, wrapped, button, box, group, tabs}) {
            widget->setMinimumSize(0, 0);
            // The maximum also caps the minimum size the layout would otherwise respect, so the
            // widgets really shrink to 60 pixels although their texts ask for more.
            widget->setMaximumWidth(60);
        }
        wrapped->setFixedHeight(wrapped->fontMetrics().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QStringList cut = cutOffTexts(&window);
        // The quote after each name ties the match to the end of the object name. The last name is
        // the one QTabWidget gives its own tab bar.
        for (const char* name : {"label \"", "wrapped \"", "button \"", "box \"", "group \"", "qt_tabwidget_tabbar \""})
            QVERIFY2(cut.filter(QLatin1String(name)).size() >= 1,
                     qPrintable(name + QStringLiteral(": ") + cut.join(u'\n')));

        for (QWidget* widget : std::initializer_list<QWidget*>{label, wrapped, button, box, group, tabs})
            widget->setMaximumWidth(QWIDGETSIZE_MAX);
        // setFixedHeight set both the minimum and the maximum, so both have to be undone before
        // the label can grow again.
        wrapped->setMinimumHeight(0);
        wrapped->setMaximumHeight(QWIDGETSIZE_MAX);
        window.resize(1400, 600);
        // The new sizes reach the widgets through the event loop, so the check is repeated until
        // nothing is cut off or the time runs out.
        QTRY_VERIFY2(cutOffTexts(&window).isEmpty(), qPrintable(cutOffTexts(&window).join(u'\n')));
    }

    // The check for English left in a translated window: a catalogue's text is caught, a name
    // from a list is not.
    void anEnglishTextIsFound()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Relies on the catalogue holding "Preview" with a German text that differs from it. The
        // marker inside the word shows that it doesn't hide a match.
        auto* english = new QPushButton(QStringLiteral("Pre&view"));
        english->setObjectName(QStringLiteral("english"));
        layout->addWidget(english);
        layout->addWidget(new QLabel(QStringLiteral("Ann Archer")));
        window.show();
        const QStringList found = englishTexts(&window, translatedSources());
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().startsWith(QLatin1String("english")), qPrintable(found.first()));
    }

    // A count reads right with its number in the language of the run, English too.
    void countsAgreeWithTheirNumber()
    {
        // The expected wording follows the same variable that switches the run to German, so both
        // runs share these checks.
        const bool german = qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE") != 0;
        const QByteArray card = "BEGIN:VCARD\r\nFN:Ann\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n";
        const QByteArray cards = card + "BEGIN:VCARD\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n";
        QCOMPARE(AddressBook::fromData(card, QStringLiteral("one.vcf")).summary(),
                 german ? QStringLiteral("vCard-Datei, 1 Person") : QStringLiteral("vCard file, 1 person"));
        QCOMPARE(AddressBook::fromData(cards, QStringLiteral("two.vcf")).summary(),
                 german ? QStringLiteral("vCard-Datei, 2 Personen") : QStringLiteral("vCard file, 2 people"));
        const QString list = m_dir.filePath(QStringLiteral("one.csv"));
        QFile csv(list);
        // The file has two lines, a heading and one address, and must be counted as 1 row.
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("Email\r\nann@example.org\r\n") > 0);
        csv.close();
        QCOMPARE(AddressBook::load(list).summary(), german ? QStringLiteral("Kommagetrennt, UTF-8, 1 Zeile")
                                                           : QStringLiteral("Comma-separated, UTF-8, 1 row"));
    }

    // The tab column is used by the preferences rows alone; the other windows carry -1.
    void everyTextFits_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("tab");
        // The windows share one controller and nothing here takes the queued group back, so its
        // row stands last in this list, after the plain views of the main window.
        for (const char* window : {"main", "setup panel", "log panel", "contacts", "attachments", "recipients",
                                   "history", "preview", "about", "guide", "main with a group queued"})
            QTest::newRow(window) << QString::fromLatin1(window) << -1;
        auto* tabs = m_controller->preferencesWindow()->findChild<QTabWidget*>();
        QVERIFY(tabs);
        // One row is made for every tab found, so a tab added later is tested without a change
        // here. Names count from 1 and indexes from 0: "preferences 1" opens tab 0.
        for (int i = 0; i < tabs->count(); ++i)
            QTest::addRow("preferences %d", i + 1) << QStringLiteral("preferences") << i;
    }
    void everyTextFits()
    {
        QFETCH(QString, window);
        QFETCH(int, tab);
        VemkoController& c = *m_controller;
        // shown is the window that is opened, pictured and compared with the screen; area is the
        // part whose texts are checked. Where a branch leaves area null, the whole window is
        // checked.
        QWidget* shown = nullptr;
        QWidget* area = nullptr;
        if (window == QLatin1String("main") || window == QLatin1String("setup panel") ||
            window == QLatin1String("log panel")) {
            shown = c.mainWindow();
            area = window == QLatin1String("setup panel") ? static_cast<QWidget*>(shown->findChild<SetupPanel*>())
                   : window == QLatin1String("log panel") ? static_cast<QWidget*>(c.mainWindow()->logPanel())
                                                          : shown;
        } else if (window == QLatin1String("main with a group queued")) {
            QVERIFY(c.selectGroup(QStringLiteral("attendees")));
            shown = c.mainWindow();
        } else if (window == QLatin1String("preferences")) {
            c.showPreferences();
            shown = c.preferencesWindow();
            shown->findChild<QTabWidget*>()->setCurrentIndex(tab);
        } else if (window == QLatin1String("contacts")) {
            c.addressBook();
            shown = c.contactsWindow();
        } else if (window == QLatin1String("attachments")) {
            shown = c.attachmentsWindow();
        } else if (window == QLatin1String("recipients")) {
            shown = c.recipientsWindow();
        } else if (window == QLatin1String("history")) {
            // The window is fetched after the call that opens it, as in the other branches that
            // have such a call.
            c.showRunHistory(QString());
            shown = c.runHistoryWindow();
        } else if (window == QLatin1String("preview")) {
            c.showPreview();
            shown = c.previewWindow();
        } else if (window == QLatin1String("about")) {
            c.showAbout();
            shown = c.aboutDialog();
        } else if (window == QLatin1String("guide")) {
            c.showUserGuide();
            shown = c.userGuideWindow();
        }
        // A row name that no branch knows leaves shown null and fails here.
        QVERIFY(shown);
        area = area ? area : shown;
        QVERIFY(area);
        // Some branches merely fetch their window, so it is shown here. For one that is already
        // open this changes nothing.
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // The checks judge visibility relative to area, so they would go on measuring inside a
        // panel that is itself hidden. The log panel meets this condition because initTestCase
        // calls showLog.
        QVERIFY(area->isVisible());

        const QString language =
            qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE") ? QLocale().name().left(2) : QStringLiteral("en");
        // Each language has a folder of its own, text-fits-en or text-fits-de, so the two runs
        // don't overwrite each other's pictures.
        const QString folder = qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::currentPath()) +
                               QStringLiteral("/screenshots/text-fits-") + language;
        QVERIFY(QDir().mkpath(folder));
        // The picture is saved before the texts are checked, so a window that fails leaves one to
        // look at. The row "main with a group queued" becomes main-with-a-group-queued.png.
        QVERIFY(shown->grab().save(
            folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))));

        const QStringList cut = cutOffTexts(area);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));

        if (qEnvironmentVariableIntValue("VEMKO_TEST_TRANSLATE")) {
            // Static, so the catalogue is parsed once and not again for every row.
            static const QSet<QString> english = translatedSources();
            QVERIFY(!english.isEmpty());
            const QStringList left = englishTexts(area, english);
            QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("English left: ") + left.join(u'\n')));
        }

        // The smallest common laptop screen, less a title bar and a panel, holds the window whole,
        // at its first size and at the least its layout allows.
        const QSize screen(1366, 768 - 64);
        // expandedTo takes the larger value in each direction: a set minimum of 400×700 and a
        // layout hint of 900×300 give 900×700. The height allowed above is 768 - 64 = 704, so that
        // would just fit.
        const QSize least = shown->minimumSize().expandedTo(shown->minimumSizeHint());
        for (const QSize& size : {shown->size(), least})
            QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
                     qPrintable(QStringLiteral("%1×%2 (first %3×%4, least %5×%6)")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(shown->width())
                                    .arg(shown->height())
                                    .arg(least.width())
                                    .arg(least.height())));
    }

private:
    // Members are destroyed in reverse order, so the folder, declared first, outlives the
    // preferences and the controller that use the file in it.
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    std::unique_ptr<VemkoController> m_controller;
};

QTEST_MAIN(TestTextFits)
#include "tst_textfits.moc"
