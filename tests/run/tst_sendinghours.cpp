/*
 * Checks how sending windows are read from text and written back, when the next send is allowed,
 * and when a rolling send limit lifts. Each test is a pair of slots: the one ending in _data fills
 * a table, and Qt Test then runs its partner once per row, where QFETCH reads the columns by name.
 * Clock times are built in one fixed zone, so the expected results don't depend on the zone of the
 * machine.
 */
#include "SendingHours.h"

#include <QTest>
#include <QTimeZone>

namespace {

const QTimeZone berlin("Europe/Berlin");

/// "2027-01-04 08:30" in Berlin (a Monday).
QDateTime at(const char* text)
{
    // The text carries no zone, so it is parsed as local time; setTimeZone then keeps the clock
    // reading and changes the zone it belongs to. Converting with toTimeZone instead would shift
    // the hour on machines outside Berlin.
    QDateTime when = QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    when.setTimeZone(berlin);
    return when;
}

} // namespace

class TestSendingHours : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spelling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical"); ///< or the start of the error
        QTest::addColumn<bool>("valid");

        QTest::newRow("empty is always") << "  "
                                         << "" << true;
        QTest::newRow("weekdays") << "Mon-Fri 09:00-17:00"
                                  << "Mon-Fri 09:00-17:00" << true;
        QTest::newRow("full names, letter case, blanks, short hours") << "monday - FRIDAY  9:00 - 17:30"
                                                                      << "Mon-Fri 09:00-17:30" << true;
        // Windows keep their order and are not merged, and the semicolon comes back as a comma.
        QTest::newRow("several windows, both separators")
            << "Mon-Fri 09:00-12:00, Mon-Fri 13:00-17:00; Sat 10:00-24:00"
            << "Mon-Fri 09:00-12:00, Mon-Fri 13:00-17:00, Sat 10:00-24:00" << true;
        QTest::newRow("no hours") << "Mon-Fri"
                                  << "'Mon-Fri' is not a day and hours" << false;
        QTest::newRow("unknown day") << "Mon-Fry 09:00-17:00"
                                     << "'Fry' names no day" << false;
        // Two letters are refused although only Monday starts with them.
        QTest::newRow("too short a day") << "Mo 09:00-17:00"
                                         << "'Mo' names no day" << false;
        QTest::newRow("bad time") << "Mon 9-17"
                                  << "'9' is not a time of day" << false;
        // The row with Sat 10:00-24:00 shows the same time accepted as an end.
        QTest::newRow("24:00 only as an end") << "Mon 24:00-06:00"
                                              << "'24:00' is not a time of day" << false;
        QTest::newRow("minutes past 59") << "Mon 09:60-10:00"
                                         << "'09:60' is not a time of day" << false;
        // Equal ends are an error, not a window of a full day.
        QTest::newRow("empty window") << "Sun 10:00-10:00"
                                      << "'Sun 10:00-10:00' starts and ends" << false;
    }

    void spelling()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QFETCH(bool, valid);
        QString error;
        const std::optional<SendingHours> hours = SendingHours::parse(text, &error);
        // QCOMPARE leaves the slot on failure, so hours is dereferenced below only when it holds a
        // value.
        QCOMPARE(hours.has_value(), valid);
        if (valid)
            QCOMPARE(hours->toText(), canonical);
        else
            QVERIFY2(error.startsWith(canonical), qPrintable(error));
    }

    void nextAllowed_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("next");

        const QString office = QStringLiteral("Mon-Fri 09:00-17:00");
        QTest::newRow("inside the window") << office << at("2027-01-04 10:15") << at("2027-01-04 10:15");
        QTest::newRow("before it opens") << office << at("2027-01-04 08:30") << at("2027-01-04 09:00");
        // The end is exclusive: Monday 17:00 is already outside, so the answer is Tuesday 09:00.
        QTest::newRow("the closing minute is out") << office << at("2027-01-04 17:00") << at("2027-01-05 09:00");
        QTest::newRow("Friday evening waits for Monday") << office << at("2027-01-08 18:00") << at("2027-01-11 09:00");
        QTest::newRow("lunch break") << "Mon-Fri 09:00-12:00, Mon-Fri 13:00-17:00" << at("2027-01-04 12:30")
                                     << at("2027-01-04 13:00");
        // The day names where a window opens: Saturday 05:00 still belongs to the one that began
        // on Friday at 22:00.
        QTest::newRow("overnight window, after midnight")
            << "Fri 22:00-06:00" << at("2027-01-09 05:00") << at("2027-01-09 05:00");
        QTest::newRow("overnight window, before it")
            << "Fri 22:00-06:00" << at("2027-01-08 21:00") << at("2027-01-08 22:00");
        // A day range may wrap round the end of the week. Tuesday is outside Sat-Mon, so the wait
        // lasts until Saturday.
        QTest::newRow("range over the weekend")
            << "Sat-Mon 10:00-11:00" << at("2027-01-05 10:30") << at("2027-01-09 10:00");
        QTest::newRow("until midnight") << "Sat 10:00-24:00" << at("2027-01-09 23:59") << at("2027-01-09 23:59");
        // Clocks go forward in Berlin on 28 March 2027: 09:00 is still 09:00 on the wall.
        QTest::newRow("the day the clocks change") << office << at("2027-03-26 17:30") << at("2027-03-29 09:00");
    }

    void nextAllowed()
    {
        QFETCH(QString, hours);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, next);
        const std::optional<SendingHours> parsed = SendingHours::parse(hours);
        QVERIFY(parsed);
        QCOMPARE(parsed->nextAllowed(from), next);
        QCOMPARE(parsed->nextAllowed(from).toLocalTime().time(), next.toLocalTime().time());
        // A moment is allowed exactly when nextAllowed returns it unchanged.
        QCOMPARE(parsed->allows(from), from == next);
    }

    void rollingLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("sentMinutesAgo"); ///< oldest first
        QTest::addColumn<int>("liftsInMinutes");        ///< -1: holds nothing back

        // A limit of 0 switches the check off, however many sends there are.
        QTest::newRow("no limit") << 0 << QList<int>{5, 4, 3} << -1;
        QTest::newRow("under the limit") << 3 << QList<int>{2000, 5, 4} << -1;
        // Three sends lie within the day and the limit is 2. When the one from 100 minutes ago
        // drops out, two remain, which is still the limit; only when the one from 60 minutes ago
        // leaves, in 1440 - 60 = 1380 minutes, is there room again.
        QTest::newRow("at the limit: the oldest inside leaves first") << 2 << QList<int>{100, 60, 10} << 1440 - 60;
        // 1500 and 1450 minutes both exceed the 1440 of a day, so one send counts against a limit
        // of 2.
        QTest::newRow("older sends no longer count") << 2 << QList<int>{1500, 1450, 30} << -1;
    }

    void rollingLimit()
    {
        QFETCH(int, limit);
        QFETCH(QList<int>, sentMinutesAgo);
        QFETCH(int, liftsInMinutes);
        const QDateTime now = at("2027-01-04 12:00");
        QList<QDateTime> sent;
        for (const int minutes : sentMinutesAgo)
            sent << now.addSecs(-minutes * 60);
        // The window is given in seconds, while the table counts in minutes.
        const std::optional<QDateTime> lifts = rollingLimitLifts(sent, limit, 24 * 3600, now);
        if (liftsInMinutes < 0)
            QVERIFY(!lifts);
        else
            QCOMPARE(lifts, std::optional<QDateTime>(now.addSecs(liftsInMinutes * 60)));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSendingHours)
#include "tst_sendinghours.moc"
