// One part of bench/mailing's scale measure: the History window opened on a folder of journals, as
// the window's History command opens it, timed from its construction to the first paint of the
// selected run's people with rows in it. Prints one JSON line: the seconds to that paint, the
// seconds the journals took to read, the rows shown and the resident memory after the paint (for a
// folder without runs, once the window is shown).
#include "RunHistoryWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTimer>
#include <cstdio>

namespace {

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

/// Ends the event loop at the first paint of a view that has rows to paint.
class FirstPaint : public QObject
{
public:
    FirstPaint(QTableView* view, QElapsedTimer& timer)
        : m_view(view)
        , m_timer(timer)
    {
    }
    double seconds = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && seconds < 0 && m_view->model()->rowCount() > 0) {
            // The rows are painted once the viewport's own handler has run.
            m_view->viewport()->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            seconds = double(m_timer.nsecsElapsed()) / 1e9;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return true;
        }
        return false;
    }

private:
    QTableView* m_view;
    QElapsedTimer& m_timer;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: history_window JOURNAL-FOLDER\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    RunHistoryWindow window(app.arguments().at(1));
    FirstPaint paint(window.recipientsView(), timer);
    window.recipientsView()->viewport()->installEventFilter(&paint);
    window.reload();
    const double reading = double(timer.nsecsElapsed()) / 1e9;
    window.show();
    // A folder without runs has no rows to wait for: it measures what the window costs by itself.
    const bool empty = window.runsModel()->rowCount() == 0;
    QTimer::singleShot(empty ? 0 : 60000, &app, &QCoreApplication::quit);
    app.exec();
    if (paint.seconds < 0 && !empty) {
        std::fprintf(stderr, "the window painted no rows within a minute\n");
        return 1;
    }
    const QJsonObject report{{QStringLiteral("seconds"), paint.seconds},
                             {QStringLiteral("reading"), reading},
                             {QStringLiteral("rows"), int(window.recipientsModel()->rowCount())},
                             {QStringLiteral("resident"), double(residentBytes())}};
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}
