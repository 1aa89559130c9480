#pragma once

#include "AddressBook.h"

#include <QObject>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

/// Reads an address book on a thread of its own, so that a large source never blocks the thread
/// that asked, and hands the result back on that thread. Only the newest read is reported.
class AddressBookLoader : public QObject
{
    Q_OBJECT

public:
    explicit AddressBookLoader(QObject* parent = nullptr);
    /// Stops a read still running and waits for its thread.
    ~AddressBookLoader() override;

    /// Starts reading the source (AddressBook::load); a read still running is stopped and never
    /// reported.
    void load(const QString& path, const std::optional<CsvColumns>& columns = std::nullopt);
    /// Stops a read still running; it is never reported.
    void cancel();
    /// Waits for the newest read to end and reports it now, on this thread; false when none was
    /// under way. Sooner than reading the source again, and without a second copy of it.
    bool finishNow();
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    /// Now and then while reading: the contacts read so far, and the source's bytes passed of all.
    void progress(qsizetype contacts, qint64 bytesRead, qint64 bytesTotal);
    /// Reading the path has ended.
    void loaded(const AddressBook& book, const QString& path);

private:
    struct Read
    {
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> stop;
        std::thread thread;
    };

    void forget(quint64 generation);

    std::list<Read> m_reads;
    quint64 m_generation = 0;
    bool m_loading = false;
};
