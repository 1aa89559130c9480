#include "AddressBookLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Progress is passed to the asking thread at most this often: more would only flood its queue.
constexpr qint64 kProgressIntervalMs = 100;

} // namespace

AddressBookLoader::AddressBookLoader(QObject* parent)
    : QObject(parent)
{
}

AddressBookLoader::~AddressBookLoader()
{
    for (Read& read : m_reads)
        read.stop->store(true);
    for (Read& read : m_reads)
        if (read.thread.joinable())
            read.thread.join();
}

void AddressBookLoader::load(const QString& path, const std::optional<CsvColumns>& columns)
{
    for (Read& read : m_reads)
        read.stop->store(true);
    const quint64 generation = ++m_generation;
    m_loading = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);

    // A plain standard thread, joined, rather than a QThread deleted once it has finished: Qt orders
    // a finished QThread's end and its deletion only by a lock the thread sanitizer cannot see.
    Read& read = m_reads.emplace_back(Read{generation, stop, {}});
    read.thread = std::thread([this, path, columns, stop, generation] {
        QElapsedTimer sinceReport;
        sinceReport.start();
        AddressBookReadOptions options;
        options.columns = columns;
        options.progress = [&](qsizetype contacts, qint64 bytesRead, qint64 bytesTotal) {
            if (stop->load())
                return false;
            if (sinceReport.elapsed() >= kProgressIntervalMs) {
                sinceReport.restart();
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, contacts, bytesRead, bytesTotal] {
                        if (generation == m_generation)
                            Q_EMIT progress(contacts, bytesRead, bytesTotal);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        };
        auto book = std::make_shared<AddressBook>(AddressBook::load(path, options));
        if (!stop->load())
            QMetaObject::invokeMethod(
                this,
                [this, generation, book, path] {
                    if (generation != m_generation)
                        return;
                    m_loading = false;
                    Q_EMIT loaded(*book, path);
                },
                Qt::QueuedConnection);
        // The thread's last step: once this arrives it only returns, so joining it does not block.
        QMetaObject::invokeMethod(
            this, [this, generation] { forget(generation); }, Qt::QueuedConnection);
    });
}

void AddressBookLoader::cancel()
{
    for (Read& read : m_reads)
        read.stop->store(true);
    // A result already on its way is one generation behind and is dropped when it arrives.
    ++m_generation;
    m_loading = false;
}

bool AddressBookLoader::finishNow()
{
    if (!m_loading || m_reads.empty())
        return false;
    // The read's thread posts its result before it ends; once joined, the result is in this
    // object's queue and is delivered here rather than from the event loop.
    m_reads.back().thread.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return !m_loading;
}

void AddressBookLoader::forget(quint64 generation)
{
    for (auto it = m_reads.begin(); it != m_reads.end(); ++it) {
        if (it->generation == generation) {
            if (it->thread.joinable())
                it->thread.join();
            m_reads.erase(it);
            return;
        }
    }
}
