/*
 * Checks RecipientFilter from three sides: matching one person's row of column and cell pairs,
 * filtering a list of people, and turning a filter into a sentence or reading it from a written
 * condition. Most slots run over a table of rows, whose columns the test fetches by name and type.
 * The command line cases look at a parsed filter through its toText(), so a wrong wording there
 * fails them as well.
 */
#include "RecipientFilter.h"

#include <QTest>

using Op = RecipientFilter::Operator;
// Lets the enum travel in a QVariant, which addColumn and QFETCH need; it has to stand outside the
// class and before their first use.
Q_DECLARE_METATYPE(RecipientFilter::Operator)

/// Which rows a filter lets through, how it reads, and how a command line writes one.
class TestRecipientFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<RecipientFilter::Operator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        // Both sides are untidy here: the column is asked for in lower case while the row has
        // blanks around its name and its cell, and the value differs in case.
        QTest::newRow("is, any case, cell blanks ignored") << "ticket type" << Op::Is << "vip" << true;
        QTest::newRow("is another value") << "Ticket Type" << Op::Is << "Standard" << false;
        // Is compares the whole cell, so a part of it does not pass; that takes Contains.
        QTest::newRow("is part of the value") << "Ticket Type" << Op::Is << "VI" << false;
        QTest::newRow("is not") << "City" << Op::IsNot << "berlin" << false;
        QTest::newRow("is not another") << "City" << Op::IsNot << "Hamburg" << true;
        QTest::newRow("contains") << "Email" << Op::Contains << "@EXAMPLE." << true;
        QTest::newRow("starts with") << "Email" << Op::StartsWith << "ada@" << true;
        QTest::newRow("ends with") << "Email" << Op::EndsWith << "@example.org" << true;
        QTest::newRow("ends otherwise") << "Email" << Op::EndsWith << "@example.com" << false;
        QTest::newRow("value blanks ignored") << "City" << Op::Is << "  Berlin " << true;
        // A column the row lacks behaves like an empty cell, so asking for an empty value passes
        // and the next row, asking for some text, does not.
        QTest::newRow("a missing column is empty") << "Company" << Op::Is << "" << true;
        QTest::newRow("a missing column is not a value") << "Company" << Op::Contains << "x" << false;
        // The Notes cell is a null QString, which has to count as equal to the empty value;
        // otherwise IsNot would let it through.
        QTest::newRow("an empty cell is not a value") << "Notes" << Op::IsNot << "" << false;
        // An empty column name switches the filter off: operator and value no longer matter.
        QTest::newRow("no column takes everyone") << "" << Op::Is << "nothing like it" << true;
    }
    void matches()
    {
        QFETCH(QString, column);
        QFETCH(RecipientFilter::Operator, op);
        QFETCH(QString, value);
        QFETCH(bool, passes);
        const QList<std::pair<QString, QString>> row{{QStringLiteral("Email"), QStringLiteral("ada@example.org")},
                                                     {QStringLiteral(" Ticket Type "), QStringLiteral(" VIP ")},
                                                     {QStringLiteral("City"), QStringLiteral("Berlin")},
                                                     {QStringLiteral("Notes"), QString()}};
        // The extra parentheses are needed because the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE((RecipientFilter{column, op, value}.matches(row)), passes);
    }

    // Of the four people the first and the third match, and the lower-case cell at index 1 shows
    // that they come out in list order with their cells unchanged.
    void appliedKeepsTheOrder()
    {
        QList<Person> people;
        for (const char* type : {"VIP", "Standard", "vip", "Press"}) {
            Person person;
            person.fields = {{QStringLiteral("Ticket Type"), QString::fromLatin1(type)}};
            people.append(person);
        }
        const QList<Person> vip =
            RecipientFilter{QStringLiteral("Ticket Type"), Op::Is, QStringLiteral("VIP")}.applied(people);
        QCOMPARE(vip.size(), 2);
        QCOMPARE(vip.at(1).fields.first().second, QStringLiteral("vip"));
        // A default filter has no column and so keeps all four.
        QCOMPARE(RecipientFilter().applied(people).size(), 4);
    }

    void readsAsTheQuestionNamesIt_data()
    {
        QTest::addColumn<RecipientFilter::Operator>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // The blanks around the value must not show in the sentence; the column name gets the same
        // check from the leading blank the test gives it.
        QTest::newRow("is") << Op::Is << " VIP "
                            << "Ticket Type is VIP";
        QTest::newRow("is not") << Op::IsNot << "VIP"
                                << "Ticket Type is not VIP";
        QTest::newRow("contains") << Op::Contains << "VI"
                                  << "Ticket Type contains VI";
        QTest::newRow("starts with") << Op::StartsWith << "V"
                                     << "Ticket Type starts with V";
        QTest::newRow("ends with") << Op::EndsWith << "P"
                                   << "Ticket Type ends with P";
        // With no value to name, the sentence ends in "is empty" instead of breaking off after
        // "is".
        QTest::newRow("empty") << Op::Is << ""
                               << "Ticket Type is empty";
    }
    void readsAsTheQuestionNamesIt()
    {
        QFETCH(RecipientFilter::Operator, op);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE((RecipientFilter{QStringLiteral(" Ticket Type"), op, value}.toText()), text);
        // A filter without a column has nothing to say, which gives an empty text rather than half
        // a sentence.
        QCOMPARE(RecipientFilter().toText(), QString());
    }

    void fromCommandLine_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("equals") << "Ticket Type=VIP" << true << "Ticket Type is VIP";
        // The operator here is "!=": cutting at the bare '=' would leave "City !" as the column.
        // Blanks around both parts are dropped.
        QTest::newRow("not equals, blanks") << " City != Berlin " << true << "City is not Berlin";
        // Only the first '=' separates, so the column is "Formula" and the value "a=b".
        QTest::newRow("value holding '='") << "Formula=a=b" << true << "Formula is a=b";
        // An empty value is a valid question, but an empty column is not, even when blanks stand
        // in its place, as the next two rows show.
        QTest::newRow("empty value") << "Company=" << true << "Company is empty";
        QTest::newRow("no column") << "=VIP" << false << "";
        QTest::newRow("only blanks before !=") << " !=x" << false << "";
        QTest::newRow("no operator") << "VIP" << false << "";
    }
    void fromCommandLine()
    {
        QFETCH(QString, written);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const std::optional<RecipientFilter> filter = RecipientFilter::fromText(written);
        QCOMPARE(filter.has_value(), valid);
        // Rows that are not valid have no filter to read, so their text column stays empty and is
        // not compared.
        if (filter)
            QCOMPARE(filter->toText(), text);
    }
};

// No application object is created, so a case added here cannot rely on one or on its event loop.
QTEST_APPLESS_MAIN(TestRecipientFilter)
#include "tst_recipientfilter.moc"
