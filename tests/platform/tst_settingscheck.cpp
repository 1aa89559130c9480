/*
 * Checks that settingProblems reports all faulty preferences in one pass, in a fixed order, with
 * the exact key and message of each. A table gives the values to store and the two lists to
 * expect; the test writes the values into a new preferences file, backed by a fake credential
 * store, and compares. Many rows start from one faultless set and change or append a single thing,
 * so the row itself shows what causes the problem.
 */
#include "FakeCredentialStore.h"
#include "Preferences.h"
#include "SettingsCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace K = PreferenceKeys;

using Values = QList<QPair<QString, QVariant>>;
// Lets the table's columns and QFETCH carry the type in a QVariant. The alias is needed because
// the comma inside the template would split the macro's argument.
Q_DECLARE_METATYPE(Values)

namespace {

// The faultless baseline: it must yield no problem by itself, as the last row verifies, or the
// rows built on it would fail for the wrong reason.
const Values complete = {{K::senderEmail, QStringLiteral("ann@example.org")},
                         {K::senderName, QStringLiteral("Ann Example")},
                         {K::serverAddress, QStringLiteral("smtp.example.org")},
                         {K::serverPort, 587},
                         {K::selectedAuthentication, 1},
                         {K::loginUsername, QStringLiteral("ann")}};

// Works on a copy, so the shared baseline stays as it is. Only a key already in the list is
// changed; an absent one is silently ignored, which is why the retry delays are appended with +
// instead.
Values with(Values values, const QString& key, const QVariant& value)
{
    for (auto& [k, v] : values)
        if (k == key)
            v = value;
    return values;
}

} // namespace

class TestSettingsCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every problem at once, in the order of the preferences window, each with the reason the run
    // itself gives when it meets it.
    void everyProblemAtOnce_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("messages");

        // A port that was never set counts as out of range. No user name is asked for, since no
        // authentication is selected.
        QTest::newRow("blank") << Values{}
                               << QStringList{K::senderEmail, K::senderName, K::serverAddress, K::serverPort}
                               << QStringList{
                                      "The sender 'Email Address:' preference value has not been specified.",
                                      "The sender 'Name:' preference value has not been specified.",
                                      "The outgoing SMTP server 'Address:' preference value has not been specified.",
                                      "The outgoing SMTP server 'Port:' preference value is out of range."};
        // With authentication selected, the missing user name becomes a problem as well, reported
        // after the server's port.
        QTest::newRow("half filled, authenticating")
            << Values{{K::senderEmail, QStringLiteral("ann@example.org")},
                      {K::serverAddress, QStringLiteral("smtp.example.org")},
                      {K::selectedAuthentication, 2}}
            << QStringList{K::senderName, K::serverPort, K::loginUsername}
            << QStringList{"The sender 'Name:' preference value has not been specified.",
                           "The outgoing SMTP server 'Port:' preference value is out of range.",
                           "The outgoing SMTP server 'Username:' preference value has not been specified."};
        // 70000 lies above 65535, the highest TCP port.
        QTest::newRow("bad address and port")
            << with(with(complete, K::senderEmail, QStringLiteral("ann at example.org")), K::serverPort, 70000)
            << QStringList{K::senderEmail, K::serverPort}
            << QStringList{"The sender address 'ann at example.org' is not a valid e-mail address.",
                           "The outgoing SMTP server 'Port:' preference value is out of range."};
        // The line break is shown as a slash between spaces, so the message stays on one line
        // whatever the address contains.
        QTest::newRow("address with a line break")
            << with(complete, K::senderEmail, QStringLiteral("ann@example.org\nBcc: eve@example.org"))
            << QStringList{K::senderEmail}
            << QStringList{"The sender address 'ann@example.org / Bcc: eve@example.org' is not a valid e-mail "
                           "address."};
        QTest::newRow("empty texts are missing")
            << with(with(complete, K::senderName, QString()), K::serverAddress, QString())
            << QStringList{K::senderName, K::serverAddress}
            << QStringList{"The sender 'Name:' preference value has not been specified.",
                           "The outgoing SMTP server 'Address:' preference value has not been specified."};
        // The empty user name matters only while authentication is on; 0 turns it off.
        QTest::newRow("no user name without authentication")
            << with(with(complete, K::selectedAuthentication, 0), K::loginUsername, QString()) << QStringList{}
            << QStringList{};
        // Of the two waits only the unusable one is quoted: 60 is accepted as seconds, while 5
        // minutes is not written in a known form. Port 0 is refused just as one that is too high.
        QTest::newRow("unusable retry delays, after the server's")
            << with(complete, K::serverPort, 0) + Values{{K::retryDelays, QStringLiteral("60; 5 minutes")}}
            << QStringList{K::serverPort, K::retryDelays}
            << QStringList{"The outgoing SMTP server 'Port:' preference value is out of range.",
                           "The 'Retry After:' preference value cannot be used: '5 minutes' is not a wait: write "
                           "seconds, or minutes and hours with m or h, as in 90, 5m or 1h."};
        QTest::newRow("retry delays in minutes")
            << complete + Values{{K::retryDelays, QStringLiteral("1m, 5m, 15m")}} << QStringList{} << QStringList{};
        // Delivery by sendmail drops the demands for server address, port and user name, even with
        // authentication selected.
        QTest::newRow("the mail program needs no server") << Values{{K::senderEmail, QStringLiteral("ann@example.org")},
                                                                    {K::senderName, QStringLiteral("Ann")},
                                                                    {K::selectedAuthentication, 2},
                                                                    {K::deliveryMethod, QStringLiteral("sendmail")}}
                                                          << QStringList{} << QStringList{};
        QTest::newRow("complete") << complete << QStringList{} << QStringList{};
    }
    void everyProblemAtOnce()
    {
        QFETCH(Values, values);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, messages);

        // Each row has its own file, so no value leaks from one row into the next. The row's name
        // becomes the file name and therefore must not contain a slash.
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".conf"));
        QFile::remove(file);
        Preferences prefs(file, std::make_shared<FakeCredentialStore>());
        // The temporary byte array lives until the end of the setValue statement, so the pointer
        // into it is valid for the call.
        for (const auto& [key, value] : values)
            prefs.setValue(key.toLatin1().constData(), value);

        QStringList foundKeys;
        QStringList foundMessages;
        for (const SettingProblem& problem : settingProblems(prefs)) {
            foundKeys << QString::fromLatin1(problem.key);
            foundMessages << problem.message;
        }
        // Keys are compared first: a wrong, missing or misplaced setting shows up by name before
        // any wording is looked at.
        QCOMPARE(foundKeys, keys);
        QCOMPARE(foundMessages, messages);
    }

private:
    // Holds the files of all rows and deletes them when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSettingsCheck)
#include "tst_settingscheck.moc"
