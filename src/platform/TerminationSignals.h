#pragma once

#include <QObject>
#include <initializer_list>

class QSocketNotifier;

/// Turns the signals a session sends to end a program (SIGTERM at logout, SIGINT from a terminal)
/// into a normal quit of the event loop, so the termination steps still run.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    /// Installs the handlers; one instance per process.
    explicit TerminationSignals(std::initializer_list<int> signals_, QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
