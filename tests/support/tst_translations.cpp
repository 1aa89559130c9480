/*
 * Checks the German translations against the sources and against what the program shows. The first
 * two tests work on .ts files: lupdate extracts the current texts into a fresh file, readTs()
 * turns that file and the shipped ones into messages, and keyOf() matches them. The others ask the
 * installed translations, which initTestCase() must have loaded before. The source directory comes
 * from an environment variable, the path of lupdate from the build.
 */
#include "LocalizedStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

/// One message of a .ts file: where it belongs, and its translated forms when finished.
struct Message
{
    QString context;
    QString source;
    // Tells apart messages with the same source text in the same context, so it has to be part of
    // the key.
    QString comment;
    bool finished = false;
    // One entry for an ordinary message, one for each plural form otherwise.
    QStringList forms;
};

QString keyOf(const Message& m)
{
    // The separator is a control character that does not occur in normal text. Without it "ab" and
    // "c" would give the same key as "a" and "bc".
    return m.context + QLatin1Char('\x1f') + m.source + QLatin1Char('\x1f') + m.comment;
}

// Reads the file in one pass. A message is added when its translation element has been read, so
// context, source and comment must stand before it, as lupdate writes them. A file that cannot be
// opened or parsed ends the test program.
QList<Message> readTs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == u"name") {
            // Holds for all messages up to the next name element.
            context = xml.readElementText();
        } else if (name == u"message") {
            current = Message{context, QString(), QString(), false, {}};
        } else if (name == u"source") {
            current.source = xml.readElementText();
        } else if (name == u"comment") {
            current.comment = xml.readElementText();
        } else if (name == u"translation") {
            const auto type = xml.attributes().value(QStringLiteral("type"));
            QStringList forms;
            QString text;
            // Runs to the closing translation tag. The check for the end of the document keeps a
            // truncated file from looping forever.
            while (!(xml.isEndElement() && xml.name() == u"translation") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"numerusform")
                    forms << xml.readElementText();
                else if (xml.isCharacters())
                    text += xml.text();
            }
            // In a plural message the text gathered so far is only the white space between the
            // forms, so it is used just when there are no forms.
            if (forms.isEmpty())
                forms << text;
            current.forms = forms;
            // lupdate marks unfinished and dropped messages with a type attribute. A message
            // without one still counts as unfinished if any of its forms is empty.
            current.finished = type.isEmpty() && !forms.contains(QString());
            messages << current;
            current = Message{};
        }
    }
    // A parse error also ends the loop above; without this check a broken file would look like a
    // short one.
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

QString sourceDir()
{
    return qEnvironmentVariable("VEMKO_SOURCE_DIR");
}

// Joins the messages of all German files, so it does not matter which of them holds a text.
QList<Message> shippedMessages()
{
    QList<Message> all;
    const QDir dir(sourceDir() + QStringLiteral("/translations"));
    for (const QString& file : dir.entryList({QStringLiteral("*_de.ts")}, QDir::Files))
        all += readTs(dir.filePath(file));
    return all;
}

/// The placeholders a text hands to arg() or fillPlaceholders, sorted: a translation must keep each.
QStringList placeholders(const QString& text)
{
    // Matches %n, %Ln, %@ and a percent sign with one or two digits. "%2 of %1" gives the list %1,
    // %2. Repeats stay in the list, so a doubled placeholder makes a difference.
    static const QRegularExpression pattern(QStringLiteral("%(?:L?n|\\d{1,2}|@)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

// Runs with a German locale, so the shipped translations are the ones installed.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. If it fails, Qt Test skips them, since untranslated texts
    // would make their results meaningless.
    void initTestCase() { QVERIFY(installLocalizedStrings(QLocale())); }

    // Every text lupdate finds in the sources, the forms' texts included, has a finished German
    // translation: a new tr(), a new .ui label or a new localizedString key cannot ship in English.
    void everySourceTextIsTranslated()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString fresh = scratch.filePath(QStringLiteral("fresh.ts"));
        QProcess lupdate;
        // Warnings arrive on the error channel; merging puts them into the output that is searched
        // below.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(VEMKO_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       sourceDir() + QStringLiteral("/src"), QStringLiteral("-ts"), fresh});
        // Allows two minutes instead of the default 30 seconds. It also gives false when lupdate
        // could not be started.
        QVERIFY(lupdate.waitForFinished(120000));
        const QString output = QString::fromUtf8(lupdate.readAll());
        QVERIFY2(lupdate.exitCode() == 0, qPrintable(output));
        // lupdate warns about tr() it cannot place in a context; such a text would never be found.
        QVERIFY2(!output.contains(QStringLiteral("cannot be called without context")), qPrintable(output));

        QSet<QString> finished;
        for (const Message& m : shippedMessages())
            if (m.finished)
                finished.insert(keyOf(m));
        const QList<Message> found = readTs(fresh);
        // Guards against passing for nothing: if lupdate found hardly any texts, the list of
        // untranslated ones would be empty too.
        QVERIFY(found.size() > 300);
        QStringList untranslated;
        // Only the key of a fresh message counts. In a newly written file all of them are still
        // unfinished.
        for (const Message& m : found)
            if (!finished.contains(keyOf(m)))
                untranslated << QStringLiteral("%1: \"%2\"").arg(m.context, m.source);
        QVERIFY2(
            untranslated.isEmpty(),
            qPrintable(QStringLiteral("%1 texts without a finished German translation:\n").arg(untranslated.size()) +
                       untranslated.join(QLatin1Char('\n'))));
    }

    // A translation that drops or doubles a placeholder loses a value or prints "%2" on screen.
    void translationsKeepEveryPlaceholder()
    {
        QStringList wrong;
        for (const Message& m : shippedMessages()) {
            // Each plural form is compared by itself, so a singular that writes out "eine" in
            // place of %n is reported too.
            for (const QString& form : m.forms)
                if (m.finished && placeholders(form) != placeholders(m.source))
                    wrong << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(m.context, m.source, form);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The two test commands say in German, too, what each one sends; and a system's error text
    // reaches the German window in German.
    void namedInGerman_data()
    {
        // The texts are byte arrays because translate() takes C strings. They must match the
        // source exactly, including the ampersand that marks the shortcut key.
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("german");
        QTest::newRow("server check") << QByteArray("MainWindow") << QByteArray("Ch&eck the Server Settings")
                                      << "Server-&Einstellungen prüfen";
        QTest::newRow("message to me") << QByteArray("MainWindow") << QByteArray("Send This Message to &Me")
                                       << "Diese Nachricht an &mich senden";
        QTest::newRow("preview's button") << QByteArray("PreviewWindow") << QByteArray("Send This Message to &Me")
                                          << "Diese Nachricht an &mich senden";
        QTest::newRow("connection refused")
            << QByteArray("SystemErrorText")
            << QByteArray("the server refused the connection (check the server's address and port)")
            << "der Server hat die Verbindung abgelehnt (prüfen Sie Adresse und Port des Servers)";
    }

    void namedInGerman()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, german);
        // translate() gives back the source text when it finds no translation, so a missing one
        // fails here with the English text shown.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), german);
    }

    // An error that names a field quotes the field's label as the window shows it.
    void errorsNameLabelsAsShown_data()
    {
        // The key is the English error text, the form is the translation context of the window,
        // and the label is the field's text there.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("label");
        const QByteArray prefs("PreferencesWindow");
        const QByteArray main("MainWindow");
        QTest::newRow("sender address") << QByteArray(
                                               "The sender 'Email Address:' preference value has not been specified.")
                                        << prefs << QByteArray("&Email Address:");
        QTest::newRow("sender address line break")
            << QByteArray("The sender 'Email Address:' preference value holds a line break.") << prefs
            << QByteArray("&Email Address:");
        QTest::newRow("sender name") << QByteArray("The sender 'Name:' preference value has not been specified.")
                                     << prefs << QByteArray("&Name:");
        QTest::newRow("server") << QByteArray(
                                       "The outgoing SMTP server 'Address:' preference value has not been specified.")
                                << prefs << QByteArray("Add&ress:");
        QTest::newRow("port") << QByteArray("The outgoing SMTP server 'Port:' preference value is out of range.")
                              << prefs << QByteArray("&Port:");
        QTest::newRow("username")
            << QByteArray("The outgoing SMTP server 'Username:' preference value has not been specified.") << prefs
            << QByteArray("U&sername:");
        QTest::newRow("password")
            << QByteArray("The outgoing SMTP server 'Password:' preference value has not been specified.") << prefs
            << QByteArray("Pass&word:");
        QTest::newRow("recipient address") << QByteArray("The 'Recipient Address:' value has not been specified.")
                                           << main << QByteArray("Recipient &Address:");
        QTest::newRow("recipient address line break")
            << QByteArray("The 'Recipient Address:' value holds a line break.") << main
            << QByteArray("Recipient &Address:");
        // The key says 'Recipients Name:' and the label "Recipient's &Name:". That does not
        // matter, as only the translated error is compared with the translated label.
        QTest::newRow("recipient name") << QByteArray("The 'Recipients Name:' value has not been specified.") << main
                                        << QByteArray("Recipient's &Name:");
    }
    void errorsNameLabelsAsShown()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, label);
        // The ampersand only marks the shortcut key and is not seen on screen, so "Add&ress:"
        // would be quoted as "Address:".
        const QString shown = QCoreApplication::translate(form.constData(), label.constData()).remove(u'&');
        const QString error = localizedString(key.constData());
        // The quotes are part of the search. Without them a label such as "Name:" could also be
        // found at the end of a longer one.
        QVERIFY2(error.contains(u'\'' + shown + u'\''), qPrintable(error + QStringLiteral(" does not quote ") + shown));
    }
};

// Creates an application object without a GUI; the translations are installed in it and looked up
// through it.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
