#include "CsvField.h"

#include <QTest>

// What a CSV export writes for one cell: never something a spreadsheet runs as a formula, and still
// one field however it is punctuated.
class TestCsvField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain text") << "Ann Example"
                                    << "Ann Example";
        QTest::newRow("an address") << "ann@example.org"
                                    << "ann@example.org";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a sign inside") << "a=b+c-d@e"
                                       << "a=b+c-d@e";
        QTest::newRow("a formula") << "=1+2"
                                   << "'=1+2";
        QTest::newRow("a command") << "=cmd|' /C calc'!A0"
                                   << "'=cmd|' /C calc'!A0";
        QTest::newRow("plus") << "+1-2"
                              << "'+1-2";
        // A negative number is prefixed too: spreadsheets read "-2+3" as a formula, and a number
        // shown as text is the lesser harm.
        QTest::newRow("a negative number") << "-5"
                                           << "'-5";
        QTest::newRow("at") << "@SUM(A1:A9)"
                            << "'@SUM(A1:A9)";
        QTest::newRow("a tab first") << "\t=1"
                                     << "'\t=1";
        QTest::newRow("a carriage return first") << "\r=1"
                                                 << "\"'\r=1\"";
        QTest::newRow("a blank before the sign") << " =1"
                                                 << " =1";
        QTest::newRow("a comma") << "Example, Ann"
                                 << "\"Example, Ann\"";
        QTest::newRow("quotes") << "say \"hi\""
                                << "\"say \"\"hi\"\"\"";
        QTest::newRow("a line break") << "250 ok\nqueued"
                                      << "\"250 ok\nqueued\"";
        QTest::newRow("a formula with a comma and quotes") << "=HYPERLINK(\"http://example.com\",\"x\")"
                                                           << "\"'=HYPERLINK(\"\"http://example.com\"\",\"\"x\"\")\"";
    }
    void cells()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(csvField(value), field);
    }
};

QTEST_APPLESS_MAIN(TestCsvField)
#include "tst_csvfield.moc"
