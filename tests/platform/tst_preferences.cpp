/*
 * Tests how preferences are read from an INI file, with the password kept in a credential store.
 * One path goes over the whole list of settings through forEachSetting and compares values as
 * variants; the other calls the named getters, which throw a SettingException when a required
 * value is missing or unusable. Values are stored with setValue or written to the file directly
 * and then read back, often through a second Preferences on the same file. A fresh file name,
 * store and Preferences for each test and row keep the cases apart.
 */
#include "FakeCredentialStore.h"
#include "Preferences.h"
#include "SettingException.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace K = PreferenceKeys;

using Getter = std::function<QString(const Preferences&)>;
// Lets a getter be a column of test data; QFETCH takes it out of a QVariant.
Q_DECLARE_METATYPE(Getter)

namespace {

// A value as a variant, whatever its kind: none is an invalid variant, a list of waits a list.
QVariant asVariant(const QString& text)
{
    return text;
}
QVariant asVariant(const std::optional<QString>& text)
{
    // None and empty text stay apart: the first gives an invalid variant, the second a valid one
    // that holds "".
    return text ? QVariant(*text) : QVariant();
}
QVariant asVariant(int number)
{
    return number;
}
// A separate overload from int keeps the type, so a switch is compared as true or false and not as
// 1 or 0.
QVariant asVariant(bool on)
{
    return on;
}
// Converted element by element into a QVariantList, the same shape that seconds() builds for the
// expected side.
QVariant asVariant(const QList<int>& list)
{
    QVariantList values;
    for (const int value : list)
        values << value;
    return values;
}
// The constraint limits this template to enums, so a setting of a new kind fails to compile or
// picks another overload instead of being cast to a number. The expected values are written as
// int(...) to match.
template<class Enum>
requires std::is_enum_v<Enum> QVariant asVariant(Enum choice)
{
    return static_cast<int>(choice);
}

/// What reading the preference of this key gives: its value, or "error <name>" for a setting error.
QVariant read(const Preferences& prefs, const QString& key)
{
    // Stays in place when no setting has this key, so a misspelt key in a test row shows up as a
    // wrong value.
    QVariant found = QStringLiteral("no such preference");
    // The lambda is generic because settings differ in their value type; for the matching key, the
    // type picks the asVariant overload.
    forEachSetting([&](const auto& setting) {
        if (key != QLatin1String(setting.key))
            return;
        try {
            found = asVariant(prefs.value(setting));
        } catch (const SettingException& e) {
            // The error becomes an ordinary value, so one table can hold defaults and errors side
            // by side.
            found = QString(QStringLiteral("error ") + e.name());
        }
    });
    return found;
}

// Takes plain numbers, so a table row can state a list of waits briefly; an empty list stands for
// no new tries.
QVariantList seconds(std::initializer_list<int> list)
{
    QVariantList values;
    for (const int value : list)
        values << value;
    return values;
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init()
    {
        // Function and row name together make the file name, so no case reads what another wrote.
        // Without data rows the tag is null and adds nothing.
        m_file = m_dir.path() + QLatin1Char('/') + QTest::currentTestFunction() + QLatin1Char('_') +
                 QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".conf");
        QFile::remove(m_file);
        // A new store each time, so passwords, the write count and the reachable flag start
        // afresh.
        m_store = std::make_shared<FakeCredentialStore>();
        // Replaces the object of the previous case. The store is shared, so the tests can look
        // into it behind the back of Preferences.
        m_prefs = std::make_unique<Preferences>(m_file, m_store);
    }

    // Every preference the program reads, read from a file that has none of them: each gives its
    // default or its setting error, and none aborts. A preference without a row here fails.
    void everyDefaultFromAnEmptyFile()
    {
        // Required settings show their error name, optional ones an invalid variant, the others
        // their default. loginPassword is none here because value() is used; it is getPassword
        // that turns a missing password into an error.
        const QVariantMap expected = {
            {K::senderEmail, QStringLiteral("error NoSenderEmailAddress")},
            {K::senderName, QStringLiteral("error NoSenderName")},
            {K::defaultRecipientEmail, QVariant()},
            {K::defaultRecipientName, QVariant()},
            {K::selectedContentType, int(ContentType::Html)},
            {K::selectedCharacterSet, int(CharacterSet::Utf8)},
            {K::selectedAuthentication, int(LoginMechanism::None)},
            {K::useSSL, false},
            {K::serverAddress, QStringLiteral("error NoServer")},
            {K::serverPort, QStringLiteral("error BadPort")},
            {K::completionAction, int(CompletionAction::Nothing)},
            {K::loginUsername, QStringLiteral("error NoUsername")},
            {K::loginPassword, QVariant()},
            {K::oauthTokenSource, QStringLiteral("none")},
            {K::oauthTokenCommand, QVariant()},
            {K::oauthClientId, QVariant()},
            {K::oauthClientSecret, QVariant()},
            {K::wholeGroup, false},
            {K::addressBookPath, QString(QDir::homePath() + QStringLiteral("/.local/share/contacts"))},
            {K::recentRecipientLists, QVariant()},
            {K::recentTemplates, QVariant()},
            {K::trustedCertificatesFile, QVariant()},
            {K::continueAfterRefusal, false},
            {K::retryDelays, seconds({60, 300, 900})},
            {K::pauseSeconds, 0},
            {K::messagesPerHour, 0},
            {K::messagesPerDay, 0},
            {K::sendingHours, QVariant()},
            {K::deliveryMethod, QStringLiteral("smtp")},
            {K::sendmailPath, QStringLiteral("/usr/sbin/sendmail")},
            {K::plainTextAlternative, true},
            {K::personalizeSubject, true},
            {K::confirmGroupSend, true},
            {K::reuseConnection, false},
            {K::replyToEmail, QVariant()},
            {K::addUnsubscribeLink, false},
            {K::unsubscribeUrlTemplate, QVariant()},
            {K::webPageSizeLimitMB, 10},
            {K::imapServerAddress, QVariant()},
            {K::imapServerPort, 993},
            {K::imapUseSSL, true},
            {K::imapLoginUsername, QVariant()},
            {K::keepSentCopy, true},
            {K::checkBouncesAfterRun, false},
            {K::addHardBouncesToDoNotMail, false},
        };
        QStringList keys;
        // The checks sit inside a lambda, so a failing one leaves only that call: the failure is
        // recorded and the loop goes on to the next setting.
        forEachSetting([&](const auto& setting) {
            const QString key = QLatin1String(setting.key);
            keys << key;
            // Names the key that has no row, which is what a newly added setting runs into first.
            QVERIFY2(expected.contains(key), qPrintable(key));
            QCOMPARE(read(*m_prefs, key), expected.value(key));
        });
        // The loop finds settings without a row; the count finds the opposite, a row whose setting
        // is gone. A setting visited twice would upset it too.
        QCOMPARE(keys.size(), expected.size());
        QVERIFY(m_prefs->confirmGroupSend());
        QVERIFY(!QFile::exists(m_file)); // reading writes nothing
    }

    // A value as stored reads as its kind says: within bounds or as the default (or the error),
    // true/1/yes or false, texts as written.
    void storedValues_data()
    {
        // The variants are stored in several forms, number, switch and text, because a file may
        // hold any of them for the same key.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        // Out of bounds gives the default and not the nearest bound, although both happen to be 0
        // here. The row "page limit 0" shows the difference: it gives 10, not 1.
        QTest::newRow("pause -1") << K::pauseSeconds << QVariant(-1) << QVariant(0);
        QTest::newRow("pause 30") << K::pauseSeconds << QVariant(30) << QVariant(30);
        // Blanks around a number are ignored, in contrast to texts, where the last row keeps its
        // blank.
        QTest::newRow("pause, blanks around") << K::pauseSeconds << QVariant(" 30 ") << QVariant(30);
        QTest::newRow("per hour garbage") << K::messagesPerHour << QVariant("many") << QVariant(0);
        QTest::newRow("per hour 500") << K::messagesPerHour << QVariant(500) << QVariant(500);
        // The port has no default to fall back on, so a number out of range is an error and not a
        // replacement.
        QTest::newRow("port 70000") << K::serverPort << QVariant(70000) << QVariant("error BadPort");
        QTest::newRow("page limit 0") << K::webPageSizeLimitMB << QVariant(0) << QVariant(10);
        QTest::newRow("confirm false") << K::confirmGroupSend << QVariant(false) << QVariant(false);
        // The default of this switch is true, but it applies only when the key is absent. Text
        // that is not one of the accepted words for true reads as false.
        QTest::newRow("confirm garbage") << K::confirmGroupSend << QVariant("maybe") << QVariant(false);
        QTest::newRow("reuse yes") << K::reuseConnection << QVariant("yes") << QVariant(true);
        QTest::newRow("reuse 1") << K::reuseConnection << QVariant(1) << QVariant(true);
        // An empty value is a stored value and reads as false, while an absent key would give the
        // default, true.
        QTest::newRow("plain alternative empty") << K::plainTextAlternative << QVariant("") << QVariant(false);
        // Choices are not checked against the names of the enum: a 7 comes back as 7, so code that
        // switches over the value needs a fallback.
        QTest::newRow("character set no choice names") << K::selectedCharacterSet << QVariant(7) << QVariant(7);
        // Text that is no number gives 0, the first choice, which is also the default here.
        QTest::newRow("content type garbage") << K::selectedContentType << QVariant("x1") << QVariant(0);
        // What empty text means depends on the setting: here it is the same as none, in the next
        // row it stays empty text, and for the address book it brings back the default folder.
        QTest::newRow("certificates empty is none") << K::trustedCertificatesFile << QVariant("") << QVariant();
        QTest::newRow("default recipient empty stays") << K::defaultRecipientEmail << QVariant("") << QVariant("");
        QTest::newRow("address book empty")
            << K::addressBookPath << QVariant("")
            << QVariant(QString(QDir::homePath() + QStringLiteral("/.local/share/contacts")));
        QTest::newRow("address book") << K::addressBookPath << QVariant("/srv/cards") << QVariant("/srv/cards");
        QTest::newRow("sender name blank") << K::senderName << QVariant(" ") << QVariant(" ");
    }
    void storedValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        // The byte array is a temporary that lives to the end of this statement, so the pointer is
        // valid during the call but must not be kept.
        m_prefs->setValue(key.toLatin1().constData(), stored);
        // Reads through a new Preferences on the same file, so nothing that m_prefs itself might
        // remember can supply the answer.
        QCOMPARE(read(Preferences(m_file, m_store), key), expected);
    }

    // The waits before new tries, as a user may write them, through the preferences file.
    void retryDelays_data()
    {
        // Usable rows give the list and an empty problem. For the others the list is not compared,
        // only the start of the message.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("seconds");
        QTest::addColumn<QString>("problem"); // empty: usable

        QTest::newRow("commas") << "60, 300, 900" << seconds({60, 300, 900}) << "";
        QTest::newRow("commas, no blanks") << "60,300,900" << seconds({60, 300, 900}) << "";
        QTest::newRow("blanks") << "60 300 900" << seconds({60, 300, 900}) << "";
        QTest::newRow("semicolons") << "60;300;900" << seconds({60, 300, 900}) << "";
        QTest::newRow("semicolon and blank") << "60; 300" << seconds({60, 300}) << "";
        QTest::newRow("minutes") << "1m, 5m, 15m" << seconds({60, 300, 900}) << "";
        QTest::newRow("one minute") << "1m" << seconds({60}) << "";
        QTest::newRow("seconds unit") << "90s" << seconds({90}) << "";
        QTest::newRow("an hour") << "1h" << seconds({3600}) << "";
        // A unit may follow its number after a blank and in either case, so "2 M, 1H" is two
        // waits, 120 and 3600 seconds, not three.
        QTest::newRow("unit after a blank, capital") << "2 M, 1H" << seconds({120, 3600}) << "";
        // Separators in a row count as one and a trailing one adds nothing, so no empty entry
        // turns into a wait of zero.
        QTest::newRow("doubled and trailing separators") << "60,, 300," << seconds({60, 300}) << "";
        // The upper bound belongs to the range: 24 * 3600 is 86400, while 86401 is refused further
        // down.
        QTest::newRow("a day") << "24h" << seconds({86400}) << "";
        // Ten waits are still accepted; the row "eleven" goes one past the limit.
        QTest::newRow("ten") << "1 2 3 4 5 6 7 8 9 10" << seconds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) << "";
        // An emptied field means the default waits. Switching new tries off takes the word none.
        QTest::newRow("empty is the default") << "" << seconds({60, 300, 900}) << "";
        QTest::newRow("blank is the default") << "  " << seconds({60, 300, 900}) << "";
        QTest::newRow("none") << "none" << seconds({}) << "";
        QTest::newRow("None") << " None " << seconds({}) << "";

        QTest::newRow("word") << "soon" << seconds({}) << "'soon' is not a wait";
        QTest::newRow("unknown unit") << "60, 5x" << seconds({}) << "'5x' is not a wait";
        // There is no unit for days, although a whole day is allowed when written as 24h.
        QTest::newRow("days") << "1d" << seconds({}) << "'1d' is not a wait";
        QTest::newRow("decimal") << "1.5m" << seconds({}) << "'1.5m' is not a wait";
        QTest::newRow("negative") << "-60" << seconds({}) << "'-60' is not a wait";
        QTest::newRow("unit alone") << "m" << seconds({}) << "'m' is not a wait";
        // Zero is well formed but useless, so it gets a message of its own, "is no wait" and not
        // "is not a wait".
        QTest::newRow("zero") << "0" << seconds({}) << "'0' is no wait";
        QTest::newRow("zero minutes") << "60, 0m" << seconds({}) << "'0m' is no wait";
        // 25 * 3600 is 90000 seconds, above the bound of 86400, so the limit applies after the
        // unit has been worked in.
        QTest::newRow("over a day") << "25h" << seconds({}) << "'25h' is too long: each wait is at most 24 hours.";
        QTest::newRow("seconds over a day") << "86401" << seconds({}) << "'86401' is too long";
        // This is 2^32 + 60. Cut to 32 bits it would pass as a harmless wait of 60 seconds, so the
        // size must be checked before the number is narrowed.
        QTest::newRow("beyond 32 bits") << "4294967356" << seconds({}) << "'4294967356' is too long";
        QTest::newRow("eleven") << "1 2 3 4 5 6 7 8 9 10 11" << seconds({}) << "There are more than 10 waits.";
        // The word none is accepted only on its own; as one entry among others it is refused like
        // any other word.
        QTest::newRow("none among waits") << "60, none" << seconds({}) << "'none' is not a wait";
    }
    // Checks three views of the same text that have to agree: the parser, the getter used for a
    // run, and the problem text.
    void retryDelays()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, seconds);
        QFETCH(QString, problem);
        m_prefs->setValue(K::retryDelays, text);
        const Preferences prefs(m_file, m_store);
        // Parsed directly as well, because the exception only carries the message and a usable
        // text has to show that it has none.
        const DelayList parsed = parseDelayList(prefs.textValue(K::retryDelays), Setting::retryDelays);
        if (problem.isEmpty()) {
            QCOMPARE(parsed.problem, QString());
            QCOMPARE(asVariant(prefs.retryDelays()), QVariant(seconds));
            QVERIFY(!prefs.problem(Setting::retryDelays));
            return;
        }
        // Only the start is compared, since the message may go on with advice on how to write a
        // wait.
        QVERIFY2(parsed.problem.startsWith(problem), qPrintable(parsed.problem));
        // Never "no retries" in silence: the run's getter refuses the text with the reason.
        try {
            prefs.retryDelays();
            // Reached only when the getter did not throw.
            QFAIL("expected BadRetryDelays");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("BadRetryDelays"));
            // The reason is a fixed opening that names the field, followed by the words of the
            // parser unchanged.
            QCOMPARE(e.reason(),
                     QStringLiteral("The 'Retry After:' preference value cannot be used: ") + parsed.problem);
        }
        QVERIFY(prefs.problem(Setting::retryDelays)->endsWith(parsed.problem));
    }

    void portBounds_data()
    {
        // The first column is a variant, so a row can leave the key out, store a number or store
        // text.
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
        // An invalid variant means that the key is not written at all, which is the case of an
        // absent setting.
        if (stored.isValid())
            m_prefs->setValue(K::serverPort, stored);
        // 0 is itself refused as a port, so it is free to mark the rows that expect the error.
        if (port) {
            QCOMPARE(m_prefs->getPort(), port);
            return;
        }
        try {
            m_prefs->getPort();
            QFAIL("expected BadPort");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("BadPort"));
            // One reason serves an absent port, garbage and a number out of range.
            QCOMPARE(e.reason(), QStringLiteral("The outgoing SMTP server 'Port:' preference value is out of range."));
        }
    }

    // The range is 1 to 1000 with both ends included. Unlike the port, this setting has a default,
    // so 0, 1001 and garbage all give 10 and nothing is thrown.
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
        // The getters are member functions; wrapped in a std::function that takes the Preferences,
        // they can share one test body.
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
        // This getter looks into the credential store as well, so the error appears only when
        // neither the store nor the file has a password.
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
        // Kept in a variable because the pointer from constData is used in more than one
        // statement.
        const QByteArray k = key.toLatin1();
        // First the key is absent, then it holds empty text; both must give the same error. The
        // order matters, since the first pass needs a file without the key.
        for (const QVariant& missing : {QVariant(), QVariant(QString())}) {
            // QVariant(QString()) is valid although its text is null, so only the first pass skips
            // the write.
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
        // For loginPassword the blank was put in the file and not in the store, so getPassword
        // finds it there.
        QCOMPARE(getter(*m_prefs), QStringLiteral(" "));
    }

    // Optional settings have to give a usable value or none without throwing, first from an empty
    // file and then after some are set.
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
        // Stored as the bare number of the choice, so the numbering of CharacterSet is part of the
        // file format and must not be rearranged.
        m_prefs->setValue(K::selectedCharacterSet, 3);
        // In an INI file a bare comma separates list entries, so a name with a comma must be
        // written and read as one text.
        m_prefs->setValue(K::defaultRecipientName, QStringLiteral("Smith, John"));
        QVERIFY(m_prefs->useSSL());
        QCOMPARE(m_prefs->getSelectedCharacterSet(), CharacterSet::ShiftJis);
        QCOMPARE(*m_prefs->getDefaultToName(), QStringLiteral("Smith, John"));
    }

    // A damaged file must not stop the program: required values throw their setting error and the
    // others fall back.
    void garbageFileReadsAsEmptyValues()
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as raw bytes, because setValue would only produce well-formed lines. The empty
        // senderEmail counts as missing, the empty wholeGroup as false, and the last line has no
        // key and value form at all.
        file.write("[General]\nserverPort=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12)\nuseSSL=maybe\n"
                   "selectedContentType=x1\ncompletionAction=1e9\nsenderEmail=\nwholeGroup=\n\x01\x02garbage\n");
        // Closing flushes the text to disk before Preferences opens the file.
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
        // Reading once before the change matters: a value remembered from this call would show in
        // the last comparison.
        QCOMPARE(m_prefs->getServer(), QStringLiteral("smtp.example.org"));
        // Plays the part of another program or window that writes the same file.
        QSettings other(m_file, QSettings::IniFormat);
        other.setValue(QLatin1String(K::serverAddress), QStringLiteral("mail.example.net"));
        // QSettings may delay its writing; sync puts the change into the file now.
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
        // The password must not reach the preferences file, not even as a copy.
        QVERIFY(!fileText().contains("s3cret"));
    }

    void legacyPasswordMovesIntoTheStore()
    {
        m_prefs->setValue(K::loginUsername, QStringLiteral("ann"));
        m_prefs->setValue(K::serverAddress, QStringLiteral("smtp.example.org"));
        // Puts the password into the file in plain text, where getPassword still accepts it.
        m_prefs->setValue(K::loginPassword, QStringLiteral("old-secret"));
        // This read does the move: it returns the password, stores it and removes it from the
        // file. The lines below check the three effects.
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
        QCOMPARE(m_store->entries.value(QStringLiteral("ann@smtp.example.org")), QStringLiteral("old-secret"));
        QVERIFY(!fileText().contains("old-secret"));
        // The key goes as well, not only its value. An empty entry left behind would still mention
        // loginPassword.
        QVERIFY(!fileText().contains("loginPassword"));
        // The file no longer has it, so this second answer can only come from the store.
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
    }

    void legacyPasswordWithoutAStoreIsReadButNeverWritten()
    {
        // Without a store the password in the file is still usable, but nowhere is there a place
        // to move it to, so the file stays as it is.
        m_store->reachable = false;
        m_prefs->setValue(K::loginPassword, QStringLiteral("old-secret"));
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
        QCOMPARE(m_store->writes, 0);
        // Saving reports failure and does not fall back to the file, so the caller has to tell the
        // user.
        QVERIFY(!m_prefs->setPassword(QStringLiteral("new-secret")));
        QVERIFY(!fileText().contains("new-secret"));
        // The failed save left the old password in force.
        QCOMPARE(m_prefs->getPassword(), QStringLiteral("old-secret"));
    }

    void noStoreAndNoPasswordSaysWhatToStart()
    {
        m_store->reachable = false;
        try {
            m_prefs->getPassword();
            QFAIL("expected a setting exception");
        } catch (const SettingException& e) {
            // Differs from the NoPassword of requiredTexts: there the store answered and had
            // nothing, here it could not be asked, and the user has to be told something else.
            QCOMPARE(e.name(), QStringLiteral("NoCredentialStore"));
            QVERIFY(e.reason().contains(QStringLiteral("keyring")));
        }
    }

private:
    // Gives the bytes on disk, past QSettings and Preferences, so a secret is found whatever key
    // it stands under. A file that cannot be opened counts as empty.
    QByteArray fileText() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removes its folder when destroyed. Declared first, it is destroyed last, after the
    // Preferences that uses a file in it.
    QTemporaryDir m_dir;
    QString m_file;
    // The same object that m_prefs holds; tests read its entries and write count and switch
    // reachable off.
    std::shared_ptr<FakeCredentialStore> m_store;
    // A pointer, so that init can put a new object in place for each case.
    std::unique_ptr<Preferences> m_prefs;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
