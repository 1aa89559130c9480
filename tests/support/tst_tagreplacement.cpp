/*
 * Checks how tags in braces are replaced in plain text and in HTML, and how mistakes in such tags
 * are reported. The tests share one set of getters and one subject, which init() builds anew
 * before each test function and each data row, so a test may change them freely. A function ending
 * in _data fills the table that Qt Test feeds row by row to the function of the same name without
 * that ending. Filling in goes through replaceTags, TagTemplate or replaceTagsInHtml and compares
 * the whole result; tagProblems is checked separately, because a text with mistakes is still
 * rendered, with the faulty part left as written.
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
        // Letter case does not matter when a tag is filled in, though tagProblems does report
        // {toname}; see the "other case" row further down.
        QTest::newRow("three spellings") << "{TONAME}, {toname} and {ToName}"
                                         << "Ann Lee, Ann Lee and Ann Lee";
        // The name has to match up to the closing brace. A search that stopped at "to" would put
        // the address where the name belongs.
        QTest::newRow("to is not inside toName") << "Dear {toName}"
                                                 << "Dear Ann Lee";
        // The five values all differ, so two getters mixed up would show here.
        QTest::newRow("all five") << "{to}|{toName}|{from}|{fromName}|{subject}"
                                  << "ann@example.org|Ann Lee|me@example.org|Me Myself|Hello";
        // The first brace meets another opening brace before any closing one, and " to" with its
        // blank is not the plain tag, so nothing changes.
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
        // The subject getter reads this member when it is called, so clearing it after init() is
        // enough. The tag must vanish, not stay as an unknown one would.
        m_subject.clear();
        QCOMPARE(replaceTags(QStringLiteral("[{subject}]"), m_getters), QStringLiteral("[]"));
    }

    // The getters run even for a text without tags. A getter may throw for a missing setting, and
    // that must not depend on which tags the text happens to use.
    void everyGetterIsCalledEveryTime()
    {
        QStringList called;
        TagGetters getters;
        // Makes a getter that notes its own name. The list is captured by reference so that all
        // five write to the same one; the name is a pointer to a string literal and outlives the
        // lambda.
        const auto recording = [&called](const char* name) {
            return [&called, name] {
                called << QLatin1String(name);
                return QStringLiteral("v");
            };
        };
        // The order is that of the members: address and name of the recipient, address and name of
        // the sender, then the subject.
        getters = {recording("to"), recording("toName"), recording("from"), recording("fromName"),
                   recording("subject")};
        replaceTags(QStringLiteral("no tags here"), getters);
        // Sorting leaves the order of the calls open, while the comparison still fails if a getter
        // is skipped or called twice.
        called.sort();
        QCOMPARE(called, QStringList({"from", "fromName", "subject", "to", "toName"}));
    }

    void settingExceptionLeavesAtOnce()
    {
        // The return type has to be spelled out: a body that only throws would be deduced as void
        // and would not fit a getter that returns text.
        m_getters.getToName = []() -> QString {
            throw SettingException(QStringLiteral("NoRecipientsName"), QStringLiteral("reason"));
        };
        try {
            replaceTags(QStringLiteral("text without tags"), m_getters);
            // Reached only when nothing was thrown, that is, when the getter was skipped because
            // the text holds no tags.
            QFAIL("expected a setting exception");
        } catch (const SettingException& e) {
            QCOMPARE(e.name(), QStringLiteral("NoRecipientsName"));
        }
    }

    void transformAppliesToValues()
    {
        // The transform may touch only the inserted value. The & and < of the name come out
        // escaped, while the <p> around the tag stays markup.
        m_getters.getToName = [] { return QStringLiteral("Tom & Jerry <tj>"); };
        QCOMPARE(replaceTags(QStringLiteral("<p>{toName}</p>"), m_getters,
                             [](const QString& v) { return v.toHtmlEscaped(); }),
                 QStringLiteral("<p>Tom &amp; Jerry &lt;tj&gt;</p>"));
    }

    // A value is never searched again, and the tags a recipient brings are tags too.
    void onePassWithTheRecipientsOwnTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The test sets the recipient's name to "{from}". It must come out just so; a second pass
        // over the result would turn it into the sender's address.
        QTest::newRow("a name holding a tag") << "{toName} from {fromName}"
                                              << "{from} from Me Myself";
        QTest::newRow("first and last") << "{firstName} {LASTNAME}"
                                        << "Ann Lee";
        // A column name may hold blanks, and its case is ignored: {company} finds "Company".
        QTest::newRow("a column, any case") << "{company} owes {Amount due}"
                                            << "ACME owes 12.50";
        // The fields also hold a column called "to" with the text "column value". The built-in tag
        // wins.
        QTest::newRow("a column cannot hide a built-in tag") << "{to}"
                                                             << "ann@example.org";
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
        // Replacing would accept this spelling, yet it is reported with the usual one. A column in
        // another case is not: {company} passes in the row "tags as written", although the column
        // is "Company".
        QTest::newRow("other case") << "Dear {toname}," << QStringList{"{toname}"} << QStringList{"toName"};
        QTest::newRow("a blank") << "{first name}" << QStringList{"{first name}"} << QStringList{"firstName"};
        // The same mistake written twice is reported once.
        QTest::newRow("a typo") << "{fromNmae} {fromNmae}" << QStringList{"{fromNmae}"} << QStringList{"fromName"};
        // A list with one empty string, not an empty list: the tag is reported, but no name is
        // near enough to suggest.
        QTest::newRow("far from any") << "{weather}" << QStringList{"{weather}"} << QStringList{""};
        QTest::newRow("tags as written") << "{to} {toName} {firstName} {company}" << QStringList{} << QStringList{};
        // Blanks are dropped around a name that has a fallback, as in "{ Nickname | dear friend
        // }", but not around a plain tag. So this one is not filled in and has to be reported.
        QTest::newRow("blanks around a plain tag are kept, so it stays")
            << "{ to }" << QStringList{"{ to }"} << QStringList{"to"};
    }
    void typosAreFoundWithTheirNearestTag()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, written);
        QFETCH(QStringList, suggested);
        QStringList seenWritten;
        QStringList seenSuggested;
        // Only the column "Company" is known here, besides the built-in names.
        for (const TagProblem& tag : tagProblems(text, {QStringLiteral("Company")})) {
            seenWritten << tag.written;
            seenSuggested << tag.suggestion;
        }
        QCOMPARE(seenWritten, written);
        QCOMPARE(seenSuggested, suggested);
    }

    // Fallbacks, conditions and comparisons, nested, next to text that only looks like tags.
    void conditionsAndFallbacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value over fallback") << "Dear {firstName|there},"
                                             << "Dear Ann,";
        QTest::newRow("fallback for an empty value") << "Dear {Nickname|there},"
                                                     << "Dear there,";
        QTest::newRow("fallback with blanks around") << "{ Nickname | dear friend }!"
                                                     << "dear friend!";
        // A bar with nothing behind it is a valid fallback: the tag gives nothing instead of being
        // left in the text.
        QTest::newRow("empty fallback") << "[{Nickname|}]"
                                        << "[]";
        QTest::newRow("condition holds") << "{if Company}at {Company}{else}at home{end}"
                                         << "at ACME";
        QTest::newRow("condition fails") << "{if Nickname}aka {Nickname}{else}no nickname{end}"
                                         << "no nickname";
        // The value is two blanks; a condition trims it before asking whether anything is there.
        QTest::newRow("blank value is empty") << "{if Blank}x{else}y{end}"
                                              << "y";
        QTest::newRow("without else") << "a{if Nickname}b{end}c"
                                      << "ac";
        // The column holds " VIP " with blanks and the condition says "vip". Both sides are
        // trimmed and compared without regard to case.
        QTest::newRow("equal ignores case and blanks") << "{if Ticket Type = vip}VIP{else}other{end}"
                                                       << "VIP";
        QTest::newRow("keywords in any case") << "{IF Ticket Type=VIP}VIP{ELSE}other{End}"
                                              << "VIP";
        QTest::newRow("equal fails") << "{if Ticket Type = Standard}S{else}not S{end}"
                                     << "not S";
        QTest::newRow("not equal") << "{if City != Berlin}away{else}home{end}"
                                   << "home";
        QTest::newRow("compared with empty") << "{if Nickname = }none{end}"
                                             << "none";
        // Only the first '=' separates the column from the text to compare: "Formula" on the left,
        // "a=b" on the right, which equals the value "A=B" when case is ignored.
        QTest::newRow("a value holding '='") << "{if Formula = a=b}eq{end}"
                                             << "eq";
        // In a condition an unknown column counts as empty and the else part is taken. As a plain
        // tag or with a fallback, an unknown name stays in the text instead.
        QTest::newRow("unknown column is empty") << "{if Nothing}x{else}y{end}"
                                                 << "y";
        QTest::newRow("nested") << "{if Company}{if Ticket Type = VIP}A{else}B{end}{else}C{end}"
                                << "A";
        // The inner end closes only the inner if, so D still belongs to the outer else: Nickname
        // is empty, City matches, giving B and then D.
        QTest::newRow("nested in else") << "{if Nickname}A{else}{if City = Berlin}B{else}C{end}D{end}"
                                        << "BD";
        QTest::newRow("across lines") << "{if Company}\nline\n{end}"
                                      << "\nline\n";
        QTest::newRow("CSS stays") << "p { color: red } a{b:c}"
                                   << "p { color: red } a{b:c}";
        // Quotes inside the braces keep "b|c" from being read as a fallback and "if x" from being
        // read as a condition.
        QTest::newRow("JSON stays") << R"({"a": {"b|c": [1, 2]}, "if x": 1})"
                                    << R"({"a": {"b|c": [1, 2]}, "if x": 1})";
        // An opening brace that starts no tag must not swallow the condition behind it.
        QTest::newRow("lone braces") << "{ } {} { {if Company}x{end} }"
                                     << "{ } {} { x }";
        QTest::newRow("unknown fallback tag stays") << "{Nothing|x}"
                                                    << "{Nothing|x}";
        // Only the unclosed if is left as text; the tags after it are still filled in.
        QTest::newRow("if without end stays") << "{if Company}open {Company}"
                                              << "{if Company}open ACME";
        QTest::newRow("end and else without if stay") << "a{end}b{else}c"
                                                      << "a{end}b{else}c";
        // The first else switches to the else part. The second has no meaning there and is kept as
        // plain text, so the result is "b{else}c".
        QTest::newRow("second else stays in the else part") << "{if Nickname}a{else}b{else}c{end}"
                                                            << "b{else}c";
        QTest::newRow("if without condition is a tag") << "{if}"
                                                       << "{if}";
        QTest::newRow("a value holding tags is data") << "{Trick}"
                                                      << "{if Company}{toName}{end}";
        // Which end closes which if is settled by the template alone. The value "{end}" is
        // inserted as text and does not cut the condition short.
        QTest::newRow("a value holding an end is data") << "{if Company}{Closing}{else}no{end}"
                                                        << "{end}";
    }
    void conditionsAndFallbacks()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        m_getters.firstName = QStringLiteral("Ann");
        // Values with stray blanks, other case, an '=' and whole tags, each used by one or more of
        // the rows above.
        m_getters.fields = {{QStringLiteral("Company"), QStringLiteral("ACME")},
                            {QStringLiteral("Nickname"), QString()},
                            {QStringLiteral("Blank"), QStringLiteral("  ")},
                            {QStringLiteral("Ticket Type"), QStringLiteral(" VIP ")},
                            {QStringLiteral("City"), QStringLiteral("berlin")},
                            {QStringLiteral("Formula"), QStringLiteral("A=B")},
                            {QStringLiteral("Trick"), QStringLiteral("{if Company}{toName}{end}")},
                            {QStringLiteral("Closing"), QStringLiteral("{end}")}};
        QCOMPARE(replaceTags(text, m_getters), expected);
        // Parsed once, filled in for several people: the same text each time.
        const TagTemplate parsed(text);
        QCOMPARE(parsed.render(m_getters), expected);
        // The second rendering shows that the first left the parsed template unchanged.
        QCOMPARE(parsed.render(m_getters), expected);
    }

    // In HTML the tags' own text may hold entities; every value and fallback goes in escaped.
    void html_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value escaped") << "<p>{Company}</p>"
                                       << "<p>Tom &amp; Jerry &lt;tj&gt;</p>";
        // The fallback is decoded to "you & yours" and then escaped like a value. Without the
        // decoding it would come out as "you &amp;amp; yours".
        QTest::newRow("fallback escaped once") << "<p>{Nickname|you &amp; yours}</p>"
                                               << "<p>you &amp; yours</p>";
        QTest::newRow("fallback text like markup stays text") << "{Nickname|&lt;b&gt;x&lt;/b&gt;}"
                                                              << "&lt;b&gt;x&lt;/b&gt;";
        // The entities are decoded before comparing, so the condition reads "tom & jerry <TJ>" and
        // matches the value apart from case.
        QTest::newRow("compared with entities") << "{if Company = tom &amp; jerry &lt;TJ&gt;}yes{end}"
                                                << "yes";
        QTest::newRow("column with an entity") << "{A&amp;B}"
                                               << "both";
        // &#32; is a blank and &#x26; an ampersand, so these read as {if Company} and {A&B}.
        QTest::newRow("numeric entities") << "{if&#32;Company}yes{end}{A&#x26;B}"
                                          << "yesboth";
        QTest::newRow("blank as nbsp") << "{if&nbsp;Company}yes{end}"
                                       << "yes";
        // An editor may put formatting inside the braces. It is ignored when the tag is read and
        // disappears together with the tag.
        QTest::newRow("formatting inside a tag") << "{if Ticket Type = <b>VIP</b>}yes{end} {<i>Company</i>}"
                                                 << "yes Tom &amp; Jerry &lt;tj&gt;";
        QTest::newRow("style sheet untouched") << "<style>p { color: red }</style>"
                                               << "<style>p { color: red }</style>";
        // An unknown entity, or one without its semicolon, is not decoded. Its ampersand is then
        // ordinary text and gets escaped.
        QTest::newRow("unknown entity stays") << "{Nickname|&bogus; &amp}"
                                              << "&amp;bogus; &amp;amp";
    }
    void html()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        m_getters.fields = {{QStringLiteral("Company"), QStringLiteral("Tom & Jerry <tj>")},
                            {QStringLiteral("Nickname"), QString()},
                            {QStringLiteral("A&B"), QStringLiteral("both")},
                            {QStringLiteral("Ticket Type"), QStringLiteral("VIP")}};
        QCOMPARE(replaceTagsInHtml(html, m_getters), expected);
    }

    // Each mistake with where it is, and the nearest name for a name written wrong.
    void problems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // kind:line:written:corrected
        // Lines count from 1. Nothing follows the last colon, because a missing end has no
        // corrected spelling.
        QTest::newRow("if without end") << "one\n{if Company}x" << QStringList{"IfWithoutEnd:2:{if Company}:"};
        QTest::newRow("else and end without if")
            << "{else}\n\n{end}" << QStringList{"ElseWithoutIf:1:{else}:", "EndWithoutIf:3:{end}:"};
        QTest::newRow("second else") << "{if Company}a{else}b\n{else}c{end}" << QStringList{"SecondElse:2:{else}:"};
        // The correction replaces only the column name and keeps the rest of the condition, so it
        // can stand in for the written tag as a whole.
        QTest::newRow("unknown column in a condition")
            << "a\nb\n{if Ticket Typ = VIP}x{end}"
            << QStringList{"UnknownColumn:3:{if Ticket Typ = VIP}:{if Ticket Type = VIP}"};
        QTest::newRow("unknown column, not equal")
            << "{if cmpany != x}{end}" << QStringList{"UnknownColumn:1:{if cmpany != x}:{if Company != x}"};
        QTest::newRow("unknown tag in a fallback")
            << "Dear {firstname|there}" << QStringList{"UnknownName:1:{firstname|there}:{firstName|there}"};
        QTest::newRow("far from any name") << "{if weather}x{end}" << QStringList{"UnknownColumn:1:{if weather}:"};
        // One tag gives one report: the missing end comes before the unknown column.
        QTest::newRow("an unclosed if is not also an unknown column")
            << "{if weather}" << QStringList{"IfWithoutEnd:1:{if weather}:"};
        // The repeated {toname} is listed once, with the line where it first stands. "{if x" has
        // no closing brace, so it is not a tag and gives no problem.
        QTest::newRow("in the order written, each once")
            << "{end}\n{toname}\n{toname}\n{if x"
            << QStringList{"EndWithoutIf:1:{end}:", "UnknownName:2:{toname}:{toName}"};
        QTest::newRow("all well") << "{if Company}{if Ticket Type = VIP}{firstName|there}{else}{end}{end}"
                                  << QStringList{};
    }
    void problems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Indexed by the number of the problem's kind, so the names must stand in the same order
        // as the enumeration's values.
        static const QStringList kinds{"UnknownName",   "UnknownColumn", "IfWithoutEnd",
                                       "ElseWithoutIf", "EndWithoutIf",  "SecondElse"};
        QStringList seen;
        // The last two texts go into one arg() call, so a percent sign with a digit in the written
        // tag would not be taken for a placeholder.
        for (const TagProblem& problem : tagProblems(text, {QStringLiteral("Company"), QStringLiteral("Ticket Type")}))
            seen << QStringLiteral("%1:%2:%3:%4")
                        .arg(kinds.at(int(problem.kind)))
                        .arg(problem.line)
                        .arg(problem.written, problem.corrected);
        QCOMPARE(seen, expected);
    }

    // Deep nesting must neither recurse nor take long.
    void deepNesting()
    {
        const int depth = 20000;
        QString text;
        for (int i = 0; i < depth; ++i)
            text += QStringLiteral("{if Company}");
        text += QStringLiteral("x");
        // Copied before the ends are added: "closed" gets one end for each if, while "text" keeps
        // all its conditions open.
        QString closed = text;
        for (int i = 0; i < depth; ++i)
            closed += QStringLiteral("{end}");
        m_getters.fields = {{QStringLiteral("Company"), QStringLiteral("ACME")}};
        QCOMPARE(replaceTags(closed, m_getters), QStringLiteral("x"));
        QCOMPARE(replaceTags(text, m_getters), text);
        // All 20000 open conditions are written alike, so they count as one problem.
        QCOMPARE(tagProblems(text, {QStringLiteral("Company")}).size(), 1);
    }

    // Qt Test calls this before each test function and each data row. The braces build a new set
    // of getters, so names and fields set by an earlier row are gone as well.
    void init()
    {
        m_subject = QStringLiteral("Hello");
        m_getters = {[] { return QStringLiteral("ann@example.org"); }, [] { return QStringLiteral("Ann Lee"); },
                     [] { return QStringLiteral("me@example.org"); }, [] { return QStringLiteral("Me Myself"); },
                     [this] { return m_subject; }};
    }

private:
    TagGetters m_getters;
    QString m_subject;
};

// No application object is created, so the tag code tested here has to work without one.
QTEST_APPLESS_MAIN(TestTagReplacement)
#include "tst_tagreplacement.moc"
