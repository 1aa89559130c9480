/*
 * Checks that texts are looked up by key in the installed translation, that a key without an entry
 * comes back unchanged, and that repeated lookups share one cached string. The catalogue is
 * installed once, before the lookups run.
 */
#include "LocalizedStrings.h"

#include <QLocale>
#include <QTest>

// Runs with a German locale, so the shipped translation is the one looked up.
class TestLocalizedStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining functions, which would otherwise compare
    // against untranslated keys.
    void initTestCase() { QVERIFY(installLocalizedStrings(QLocale())); }

    void translatedKeys_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Ready.") << QStringLiteral("Bereit.");
        // The outer blanks belong to both key and translation, so neither may be trimmed.
        QTest::newRow("blanks kept") << QByteArray(" Mail to: ") << QStringLiteral(" E-Mail an: ");
        QTest::newRow("placeholders in order") << QByteArray("Error (%@): %@") << QStringLiteral("Fehler (%@): %@");
        QTest::newRow("log marker") << QByteArray("[Logging starting at ") << QStringLiteral("[Protokoll beginnt am ");
        QTest::newRow("missing key") << QByteArray("No such key ") << QStringLiteral("No such key ");
    }
    void translatedKeys()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        QCOMPARE(localizedString(key.constData()), text);
    }

    void answersAreCachedByContent()
    {
        const QString& first = localizedString("Send");
        // The same bytes at another address: a cache keyed by pointer would return a different
        // object and fail the address comparison.
        QByteArray otherStorage("Send");
        const QString& second = localizedString(otherStorage.constData());
        QCOMPARE(&first, &second);
        // The QString lookup shares the same cache entry.
        QCOMPARE(&cachedLocalizedString(QStringLiteral("Send")), &first);
        QCOMPARE(first, QStringLiteral("Senden"));
    }
};

QTEST_GUILESS_MAIN(TestLocalizedStrings)
#include "tst_localizedstrings.moc"
