#pragma once

#include "Delivery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

/// What the command line shows of a run. On a terminal: one progress line redrawn in place (the
/// count, the rate, the time left and the person under way), the messages that were not accepted
/// above it, and the summary. Elsewhere (a pipe, a file, a timer's log): one plain line per
/// message, "outcome<TAB>address[<TAB>reply]", and the summary.
class RunReport
{
    Q_DECLARE_TR_FUNCTIONS(RunReport)

public:
    RunReport(std::FILE* out, bool terminal);

    void setTotal(int total) { m_total = total; }
    void started(int number, const QString& address, const QString& name);
    void finished(const QString& address, const DeliveryOutcome& outcome);
    /// A line of the run's own (its end, its summary, why it stopped), shown in full.
    void line(const QString& text);
    /// Ends the progress line, so that what follows starts on a line of its own.
    void close();

private:
    void redraw();
    void clearProgress();
    int width() const;

    std::FILE* m_out;
    bool m_terminal;
    bool m_drawn = false;
    int m_total = 0;
    int m_number = 0;
    int m_finished = 0;
    QString m_person;
    QElapsedTimer m_clock;
};
