/*
 * Checks how mapping files fill the shared extension table and how a config object steps through
 * its mappings. Each test writes small text files into a temporary folder, hands their paths to
 * the loader or to a config, and reads back keys, types or status codes. An enumeration has to
 * follow the order Start, BeginMappings, NextMapping until it returns false, EndMappings, Stop.
 */
#include "InternetConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestInternetConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function. The table is shared, so entries left by one
    // test would upset the key list or the zero count of another.
    void init() { extensionMappingTable().clear(); }

    void userTableFirstThenSystem()
    {
        // A line is a type followed by its extensions, so one line can give several entries:
        // "image/gif gif GIF" gives two.
        const QString user = write("user", "# comment\ntext/x-c c\nimage/gif gif GIF\n");
        const QString system = write("system", "text/html html htm  # trailing comment\nimage/x-gif gif\n\n");
        loadExtensionMappings({user, system});

        QStringList keys;
        for (const auto& entry : extensionMappingTable())
            keys << QString::fromUtf8(entry.key.text());
        // ".gif" keeps its first place and takes the last entry; ".GIF" is loaded as written.
        QCOMPARE(keys, QStringList({".c", ".gif", ".GIF", ".html", ".htm"}));
        QCOMPARE(QByteArray(extensionMappingTable().find(".gif")->value.mimeType.text()), QByteArray("image/x-gif"));
        // Keys are stored with their leading dot, and the lookup does not add one.
        QVERIFY(!extensionMappingTable().find("gif"));
    }

    void missingSourcesGiveAnEmptyTable()
    {
        loadExtensionMappings({m_dir.path() + QStringLiteral("/none"), m_dir.path() + QStringLiteral("/neither")});
        QCOMPARE(extensionMappingTable().count(), 0u);
    }

    void enumerationStatus()
    {
        MappingEntry entry;
        // A usable source is not enough: until Start has run, Begin and End return -1 and Next
        // returns false.
        CInternetConfig notStarted(bundleSignature(), {write("one", "a/b ext\n")});
        QCOMPARE(notStarted.BeginMappings(), -1);
        QVERIFY(!notStarted.NextMapping(entry));
        QCOMPARE(notStarted.EndMappings(), -1);

        CInternetConfig noCreator(0, {});
        QVERIFY(noCreator.Start() != 0);

        CInternetConfig config(bundleSignature(), {write("two", "a/b ext\n")});
        QCOMPARE(config.Start(), 0);
        QCOMPARE(config.BeginMappings(), 0);
        QVERIFY(config.NextMapping(entry));
        QCOMPARE(QByteArray(entry.extension.text()), QByteArray(".ext"));
        QVERIFY(!config.NextMapping(entry));
        QCOMPARE(config.EndMappings(), 0);
        // The first EndMappings closed the enumeration, so a second one has nothing to close.
        QCOMPARE(config.EndMappings(), -1);
        QCOMPARE(config.Stop(), 0);
        QCOMPARE(bundleSignature(), 0x564D4B4Fu); // "VMKO"
    }

private:
    // The path comes back even when the file cannot be opened, so a failed write shows up as
    // missing mappings in the calling test.
    QString write(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return path;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestInternetConfig)
#include "tst_internetconfig.moc"
