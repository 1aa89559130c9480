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

    void legacyPasswordLeavesThePreferencesFile()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/Vemko.conf");
        {
            Preferences prefs(file, defaultCredentialStore());
            prefs.setValue(K::loginUsername, QStringLiteral("bob"));
            prefs.setValue(K::serverAddress, QStringLiteral("mail.example.net"));
            prefs.setValue(K::loginPassword, QStringLiteral("plain-old-secret"));
            QCOMPARE(prefs.getPassword(), QStringLiteral("plain-old-secret"));
        }
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        QVERIFY2(!text.contains("plain-old-secret") && !text.contains("loginPassword"), text.constData());

        KeychainCredentialStore store;
        QCOMPARE(store.read(QStringLiteral("bob@mail.example.net")).secret, QStringLiteral("plain-old-secret"));
        // A fresh reader finds it in the store alone.
        const Preferences again(file, defaultCredentialStore());
        QCOMPARE(again.getPassword(), QStringLiteral("plain-old-secret"));
    }

    // The run reads the password without waiting; its answer moves a legacy password into the store,
    // and that write must not queue behind the read that is still answering.
    void legacyPasswordMovedFromTheAnswerOfAReadWithoutWaiting()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/Vemko.conf");
        Preferences prefs(file, defaultCredentialStore());
        prefs.setValue(K::loginUsername, QStringLiteral("carol"));
        prefs.setValue(K::serverAddress, QStringLiteral("mail.example.com"));
        prefs.setValue(K::loginPassword, QStringLiteral("older-secret"));
        std::optional<QString> answered;
        prefs.readPassword(std::chrono::seconds(30), [&](const std::optional<QString>& password, const QString&) {
            answered = password.value_or(QStringLiteral("<none>"));
        });
        // A write stuck behind the read gives up only after the store's two-minute limit.
        QTRY_VERIFY_WITH_TIMEOUT(answered.has_value(), 60'000);
        QCOMPARE(*answered, QStringLiteral("older-secret"));
        KeychainCredentialStore store;
        QCOMPARE(store.read(QStringLiteral("carol@mail.example.com")).secret, QStringLiteral("older-secret"));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
