#include "CredentialStore.h"
#include "Preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

// Runs against a real Secret Service: an unlocked gnome-keyring on a private session bus.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeReadRemove()
    {
        KeychainCredentialStore store;
        QCOMPARE(store.read(QStringLiteral("nobody@nowhere")).status, CredentialStore::Status::NotFound);
        QVERIFY(store.write(QStringLiteral("ann@smtp.example.org"), QStringLiteral("pässword")));
        const auto result = store.read(QStringLiteral("ann@smtp.example.org"));
        QCOMPARE(result.status, CredentialStore::Status::Found);
        QCOMPARE(result.secret, QStringLiteral("pässword"));
        QVERIFY(store.remove(QStringLiteral("ann@smtp.example.org")));
        QCOMPARE(store.read(QStringLiteral("ann@smtp.example.org")).status, CredentialStore::Status::NotFound);
    }

    // A password found in the preferences file moves into the store the first time it is read: by
    // the getter, or by the read that does not wait (the run's), whose answer writes to the store
    // while the read's own job is ending; that write must not queue behind it.
    void legacyPasswordLeavesThePreferencesFile_data()
    {
        QTest::addColumn<bool>("withoutWaiting");
        QTest::newRow("read at once") << false;
        QTest::newRow("read without waiting") << true;
    }

    void legacyPasswordLeavesThePreferencesFile()
    {
        QFETCH(bool, withoutWaiting);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/Vemko.conf");
        const QString user = withoutWaiting ? QStringLiteral("carol") : QStringLiteral("bob");
        {
            Preferences prefs(file, defaultCredentialStore());
            prefs.setValue(K::loginUsername, user);
            prefs.setValue(K::serverAddress, QStringLiteral("mail.example.net"));
            prefs.setValue(K::loginPassword, QStringLiteral("plain-old-secret"));
            std::optional<QString> answered;
            if (withoutWaiting) {
                prefs.readPassword(std::chrono::seconds(30),
                                   [&](const std::optional<QString>& password, const QString&) {
                                       answered = password.value_or(QStringLiteral("<none>"));
                                   });
                // A write stuck behind the read gives up only after the store's two-minute limit.
                QTRY_VERIFY_WITH_TIMEOUT(answered.has_value(), 60'000);
            } else {
                answered = prefs.getPassword();
            }
            QCOMPARE(*answered, QStringLiteral("plain-old-secret"));
        }
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        QVERIFY2(!text.contains("plain-old-secret") && !text.contains("loginPassword"), text.constData());

        KeychainCredentialStore store;
        QCOMPARE(store.read(user + QStringLiteral("@mail.example.net")).secret, QStringLiteral("plain-old-secret"));
        // A fresh reader finds it in the store alone.
        const Preferences again(file, defaultCredentialStore());
        QCOMPARE(again.getPassword(), QStringLiteral("plain-old-secret"));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
