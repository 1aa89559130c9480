/*
 * Checks how tags in braces are replaced by values from a set of getters, and how misspelt tags
 * are found and matched with a suggestion. The members hold known values that are set afresh
 * before each test, and single tests then swap a getter or add a recipient's names and columns. A
 * replacement first asks the getters, even for a text without tags, and then goes through the text
 * once, passing each value through an optional transform.
 */
#include "SettingException.h"
#include "TagReplacement.h"

#include <QTest>

class TestTagReplacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three spellings") << "{TONAME}, {toname} and {ToName}"
                                         << "Ann Lee, Ann Lee and Ann Lee";
        // The name is compared up to the closing brace, so {to} must not match the start of
        // {toName}.
        QTest::newRow("to is not inside toName") << "Dear {toName}"
                                                 << "Dear Ann Lee";
        QTest::newRow("all five") << "{to}|{toName}|{from}|{fromName}|{subject}"
                                  << "ann@example.org|Ann Lee|me@example.org|Me Myself|Hello";
        // Blanks inside the braces count: "{ to}" is no tag, and the first brace is not closed
        // before other text follows. Everything stays as written.
        QTest::newRow("no closing brace") << "{toName and { to}"
                                          << "{toName and { to}";
        QTest::newRow("value holding a tag is not searched again") << "{from}"
                                                                   << "me@example.org";
        QTest::newRow("no tags") << "plain text"
                                 << "plain text";
    }
    void replaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(replaceTags(text, m_getters), expected);
    }

    void emptySubjectRemovesItsTag()
    {
        // The subject getter reads this member when it is called, so clearing it here is enough.
        m_subject.clear();
        QCOMPARE(replaceTags(QStringLiteral("[{subject}]"), m_getters), QStringLiteral("[]"));
    }

    void everyGetterIsCalledEveryTime()
    {
        QStringList called;
        TagGetters getters;
        // The returned function holds a reference to the list and a copy of the name pointer. The
        // list is declared before the getters and so outlives them, and the names are literals.
        const auto recording = [&called](const char* name) {
            return [&called, name] {
                called << QLatin1String(name);
                return QStringLiteral("v");
            };
        };
        getters = {recording("to"), recording("toName"), recording("from"), recording("fromName"),
                   recording("subject")};
        replaceTags(QStringLiteral("no tags here"), getters);
        // Sorting leaves the order of the calls open. The exact comparison still proves that each
        // getter ran once, neither skipped nor repeated.
        called.sort();
        QCOMPARE(called, QStringList({"from", "fromName", "subject", "to", "toName"}));
    }

    void settingExceptionLeavesAtOnce()
    {
        // The text has no tags, so this getter can only throw because getters are called before
        // the text is looked at.
        m_getters.getToName = []() -> QString {
            throw SettingException(QStringLiteral("NoRecipientsName"), QStringLiteral("reason"));
        };
        try {
            replaceTags(QStringLiteral("text without tags"), m_getters);
            // Reached only when nothing was thrown; it records the failure and returns.
            QFAIL("expected a setting exception");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("NoRecipientsName"));
        }
    }

    void transformAppliesToValues()
    {
        m_getters.getToName = [] { return QStringLiteral("Tom & Jerry <tj>"); };
        // Only the value is escaped: its ampersand and angle brackets become entities, while the
        // paragraph tags of the surrounding text stay markup.
        QCOMPARE(replaceTags(QStringLiteral("<p>{toName}</p>"), m_getters,
                             [](const QString& v) { return v.toHtmlEscaped(); }),
                 QStringLiteral("<p>Tom &amp; Jerry &lt;tj&gt;</p>"));
    }

    // A value is never searched again, and the tags a recipient brings are tags too.
    void onePassWithTheRecipientsOwnTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The recipient's name is itself "{from}" here. It must come out unchanged and not turn
        // into the sender's address.
        QTest::newRow("a name holding a tag") << "{toName} from {fromName}"
                                              << "{from} from Me Myself";
        QTest::newRow("first and last") << "{firstName} {LASTNAME}"
                                        << "Ann Lee";
        // Column names may hold blanks and match in any case, so {company} finds the column
        // "Company".
        QTest::newRow("a column, any case") << "{company} owes {Amount due}"
                                            << "ACME owes 12.50";
        // The recipient also has a column named "to", but the built-in getter wins.
        QTest::newRow("a column cannot hide a built-in tag") << "{to}"
                                                             << "ann@example.org";
        // An unknown name and an empty pair of braces stay in the text, so a mistake remains
        // visible.
        QTest::newRow("no such tag stays") << "{nothing} {}"
                                           << "{nothing} {}";
    }
    void onePassWithTheRecipientsOwnTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        m_getters.getToName = [] { return QStringLiteral("{from}"); };
        m_getters.firstName = QStringLiteral("Ann");
        m_getters.lastName = QStringLiteral("Lee");
        m_getters.fields = {{QStringLiteral("Company"), QStringLiteral("ACME")},
                            {QStringLiteral("Amount due"), QStringLiteral("12.50")},
                            {QStringLiteral("to"), QStringLiteral("column value")}};
        QCOMPARE(replaceTags(text, m_getters), expected);
    }

    void typosAreFoundWithTheirNearestTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("suggested");
        // This check is stricter than the replacement, which accepts {toname}: a built-in tag in
        // another case is reported. The written form keeps its braces, the suggestion has none.
        QTest::newRow("other case") << "Dear {toname}," << QStringList{"{toname}"} << QStringList{"toName"};
        QTest::newRow("a blank") << "{first name}" << QStringList{"{first name}"} << QStringList{"firstName"};
        // The same mistake twice is reported once.
        QTest::newRow("a typo") << "{fromNmae} {fromNmae}" << QStringList{"{fromNmae}"} << QStringList{"fromName"};
        // With no tag near enough the entry is still reported, with an empty suggestion.
        QTest::newRow("far from any") << "{weather}" << QStringList{"{weather}"} << QStringList{""};
        // Column names are not held to their case: {company} passes although the list says
        // "Company".
        QTest::newRow("tags as written") << "{to} {toName} {firstName} {company}" << QStringList{} << QStringList{};
    }
    void typosAreFoundWithTheirNearestTag()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, written);
        QFETCH(QStringList, suggested);
        QStringList seenWritten;
        QStringList seenSuggested;
        for (const UnknownTag& tag : unknownTags(text, {QStringLiteral("Company")})) {
            seenWritten << tag.written;
            seenSuggested << tag.suggestion;
        }
        QCOMPARE(seenWritten, written);
        QCOMPARE(seenSuggested, suggested);
    }

    // Qt Test finds this function by its name and runs it before each test and each data row,
    // although it stands last.
    void init()
    {
        m_subject = QStringLiteral("Hello");
        // The order is to, toName, from, fromName, subject. The whole struct is replaced, so names
        // and columns added by an earlier test are gone.
        m_getters = {[] { return QStringLiteral("ann@example.org"); }, [] { return QStringLiteral("Ann Lee"); },
                     [] { return QStringLiteral("me@example.org"); }, [] { return QStringLiteral("Me Myself"); },
                     [this] { return m_subject; }};
    }

private:
    TagGetters m_getters;
    QString m_subject;
};

// No application object is created, so the code tested here must not need one.
QTEST_APPLESS_MAIN(TestTagReplacement)
#include "tst_tagreplacement.moc"
