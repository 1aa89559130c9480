#include "Throttle.h"

#include <QTest>

// What the screen shows of a burst: the first change at once, the last one soon after, nothing
// lost and nothing shown twice.
class TestThrottle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBurstShowsItsFirstAndItsLast()
    {
        int value = 0;
        QList<int> shown;
        Throttle throttle([&] { shown << value; });
        for (value = 1; value <= 50; ++value)
            throttle.changed();
        value = 50;
        QCOMPARE(shown, QList<int>{1});
        QTRY_COMPARE(shown, (QList<int>{1, 50}));
        // A quiet interval later nothing more is shown, and the next change shows at once.
        QTest::qWait(int(2 * Throttle::kInterval.count()));
        QCOMPARE(shown.size(), 2);
        value = 51;
        throttle.changed();
        QCOMPARE(shown.last(), 51);
    }

    void flushShowsWhatIsHeldBackOnce()
    {
        int value = 0;
        QList<int> shown;
        Throttle throttle([&] { shown << value; });
        value = 1;
        throttle.changed();
        value = 2;
        throttle.changed();
        throttle.flush();
        QCOMPARE(shown, (QList<int>{1, 2}));
        throttle.flush(); // nothing held back
        QTest::qWait(int(2 * Throttle::kInterval.count()));
        QCOMPARE(shown, (QList<int>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(TestThrottle)
#include "tst_throttle.moc"
