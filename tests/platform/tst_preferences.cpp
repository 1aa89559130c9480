#include "FakeCredentialStore.h"
#include "Preferences.h"
#include "SettingException.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace K = PreferenceKeys;

using Getter = std::function<QString(const Preferences&)>;
Q_DECLARE_METATYPE(Getter)

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_file = m_dir.path() + QLatin1Char('/') + QTest::currentTestFunction() + QLatin1Char('_') +
                 QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".conf");
        QFile::remove(m_file);
        m_store = std::make_shared<FakeCredentialStore>();
        m_prefs = std::make_unique<Preferences>(m_file, m_store);
    }

    void portBounds_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("port"); // 0: BadPort expected
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("25") << QVariant(25) << 25;
        QTest::newRow("65365") << QVariant(65365) << 65365;
        QTest::newRow("65366") << QVariant(65366) << 0;
        QTest::newRow("65535") << QVariant(65535) << 0;
        QTest::newRow("-25") << QVariant(-25) << 0;
        QTest::newRow("garbage") << QVariant(QStringLiteral("twenty-five")) << 0;
        QTest::newRow("wraps to 1 in 32 bits") << QVariant(QStringLiteral("4294967298")) << 0;
    }
    void portBounds()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, port);
        if (stored.isValid())
            m_prefs->setValue(K::serverPort, stored);
        if (port) {
            QCOMPARE(m_prefs->getPort(), port);
            return;
        }
        try {
            m_prefs->getPort();
            QFAIL("expected BadPort");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("BadPort"));
            QCOMPARE(e.reason(), QStringLiteral("The outgoing SMTP server 'Port:' preference value is out of range."));
        }
    }

    void webPageSizeLimitBounds_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("megabytes");
        QTest::newRow("absent") << QVariant() << 10;
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("1000") << QVariant(1000) << 1000;
        QTest::newRow("0") << QVariant(0) << 10;
        QTest::newRow("1001") << QVariant(1001) << 10;
        QTest::newRow("garbage") << QVariant(QStringLiteral("lots")) << 10;
    }
    void webPageSizeLimitBounds()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, megabytes);
        if (stored.isValid())
            m_prefs->setValue(K::webPageSizeLimitMB, stored);
        QCOMPARE(m_prefs->webPageSizeLimitMB(), megabytes);
    }

    void requiredTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("senderEmail") << K::senderEmail << Getter(&Preferences::getFrom) << "NoSenderEmailAddress"
                                     << "The sender 'Email Address:' preference value has not been specified.";
        QTest::newRow("senderName") << K::senderName << Getter(&Preferences::getFromName) << "NoSenderName"
                                    << "The sender 'Name:' preference value has not been specified.";
        QTest::newRow("serverAddress")
            << K::serverAddress << Getter(&Preferences::getServer) << "NoServer"
            << "The outgoing SMTP server 'Address:' preference value has not been specified.";
        QTest::newRow("loginUsername")
            << K::loginUsername << Getter(&Preferences::getUsername) << "NoUsername"
            << "The outgoing SMTP server 'Username:' preference value has not been specified.";
        QTest::newRow("loginPassword")
            << K::loginPassword << Getter(&Preferences::getPassword) << "NoPassword"
            << "The outgoing SMTP server 'Password:' preference value has not been specified.";
    }
    void requiredTexts()
    {
        QFETCH(QString, key);
        QFETCH(Getter, getter);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QByteArray k = key.toLatin1();
        for (const QVariant& missing : {QVariant(), QVariant(QString())}) {
            if (missing.isValid())
                m_prefs->setValue(k.constData(), missing);
            try {
                getter(*m_prefs);
                QFAIL("expected a setting exception");
            } catch (const SettingException& e) {
                QCOMPARE(e.name(), name);
                QCOMPARE(e.reason(), reason);
            }
        }
        // No trimming: one blank is a value.
        m_prefs->setValue(k.constData(), QStringLiteral(" "));
        QCOMPARE(getter(*m_prefs), QStringLiteral(" "));
    }

    void optionalValuesReadAsEmpty()
    {
        QCOMPARE(m_prefs->getSelectedContentType(), ContentType::Html);
        QCOMPARE(m_prefs->getSelectedCharacterSet(), CharacterSet::Utf8);
        QCOMPARE(m_prefs->getSelectedLoginMechanism(), LoginMechanism::None);
        QCOMPARE(m_prefs->completionAction(), CompletionAction::Nothing);
        QVERIFY(!m_prefs->useSSL());
        QVERIFY(!m_prefs->wholeGroup());
        QVERIFY(!m_prefs->getDefaultTo());
        QVERIFY(!m_prefs->getDefaultToName());
        QVERIFY(!m_prefs->trustedCertificatesFile());
        QVERIFY(m_prefs->addressBookPath().endsWith(QStringLiteral("/.local/share/contacts")));

        m_prefs->setValue(K::useSSL, true);
        m_prefs->setValue(K::selectedCharacterSet, 3);
        m_prefs->setValue(K::defaultRecipientName, QStringLiteral("Smith, John"));
        QVERIFY(m_prefs->useSSL());
        QCOMPARE(m_prefs->getSelectedCharacterSet(), CharacterSet::ShiftJis);
        QCOMPARE(*m_prefs->getDefaultToName(), QStringLiteral("Smith, John"));
    }

    void garbageFileReadsAsEmptyValues()
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nserverPort=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12)\nuseSSL=maybe\n"
                   "selectedContentType=x1\ncompletionAction=1e9\nsenderEmail=\nwholeGroup=\n\x01\x02garbage\n");
        file.close();
        const Preferences prefs(m_file, m_store);
        QVERIFY_THROWS_EXCEPTION(SettingException, prefs.getPort());
        QVERIFY_THROWS_EXCEPTION(SettingException, prefs.getFrom());
        QVERIFY(!prefs.useSSL());
        QVERIFY(!prefs.wholeGroup());
        QCOMPARE(prefs.getSelectedContentType(), ContentType::Html);
        QCOMPARE(prefs.completionAction(), CompletionAction::Nothing);
    }

    void valuesAreReadAfresh()
    {
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        QCOMPARE(m_prefs->getServer(), QStringLiteral("smtp.example.org"));
        QSettings other(m_file, QSettings::IniFormat);
        other.setValue(QLatin1String(K::serverAddress), QStringLiteral("mail.example.net"));
        other.sync();
        QCOMPARE(m_prefs->getServer(), QStringLiteral("mail.example.net"));
    }

    void passwordComesFromTheStore()
    {
        m_prefs->setValue(K::loginUsername, QStringLiteral("ann"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        QVERIFY(m_prefs->setPassword(QStringLiteral("s3cret")));
        QCOMPARE(m_store->entries.value(QStringLiteral("ann@smtp.example.org")), QStringLiteral("s3cret"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("s3cret"));
        QVERIFY(!fileText().contains("s3cret"));
    }

    void legacyPasswordMovesIntoTheStore()
    {
        m_prefs->setValue(K::loginUsername, QStringLiteral("ann"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        m_prefs->setValue(K::loginPassword, QStringLiteral("old-secret"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
        QCOMPARE(m_store->entries.value(QStringLiteral("ann@smtp.example.org")), QStringLiteral("old-secret"));
        QVERIFY(!fileText().contains("old-secret"));
        QVERIFY(!fileText().contains("loginPassword"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
    }

    void legacyPasswordWithoutAStoreIsReadButNeverWritten()
    {
        m_store->reachable = false;
        m_prefs->setValue(K::loginPassword, QStringLiteral("old-secret"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
        QCOMPARE(m_store->writes, 0);
        QVERIFY(!m_prefs->setPassword(QStringLiteral("new-secret")));
        QVERIFY(!fileText().contains("new-secret"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
    }

    void noStoreAndNoPasswordSaysWhatToStart()
    {
        m_store->reachable = false;
        try {
            m_prefs->getPassword();
            QFAIL("expected a setting exception");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("NoCredentialStore"));
            QVERIFY(e.reason().contains(QStringLiteral("keyring")));
        }
    }

private:
    QByteArray fileText() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_file;
    std::shared_ptr<FakeCredentialStore> m_store;
    std::unique_ptr<Preferences> m_prefs;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
