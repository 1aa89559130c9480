/*
 * Runs each read on its own QThread and posts progress and the result back to the loader's thread
 * as queued calls. Each read carries two guards: a stop flag shared with its worker, and a
 * generation number compared on the loader's thread. A newer load raises the older flags and
 * advances the generation, so a read that ends late is dropped without a signal.
 */
#include "AddressBookLoader.h"

#include <QElapsedTimer>
#include <QThread>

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
    // All flags go up before the first wait, so that several reads wind down side by side instead
    // of one after another.
    for (const Read& read : std::as_const(m_reads))
        read.stop->store(true);
    for (const Read& read : std::as_const(m_reads)) {
        read.thread->wait();
        delete read.thread;
    }
}

void AddressBookLoader::load(const QString& path, const std::optional<CsvColumns>& columns)
{
    for (const Read& read : std::as_const(m_reads))
        read.stop->store(true);
    const quint64 generation = ++m_generation;
    m_loading = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);

    QThread* thread = QThread::create([this, path, columns, stop, generation] {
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
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, book, path] {
                // A newer load can begin after the worker's last look at its flag, while this call
                // is still queued; only the generation tells then.
                if (generation != m_generation)
                    return;
                m_loading = false;
                Q_EMIT loaded(*book, path);
            },
            Qt::QueuedConnection);
    });
    // With this as context, forget runs on the loader's thread, so m_reads needs no lock.
    connect(thread, &QThread::finished, this, [this, thread] { forget(thread); });
    m_reads.append({thread, stop});
    thread->start();
}

void AddressBookLoader::forget(QThread* thread)
{
    for (qsizetype i = 0; i < m_reads.size(); ++i) {
        if (m_reads.at(i).thread == thread) {
            m_reads.removeAt(i);
            thread->deleteLater();
            return;
        }
    }
}
