/*
 * Stores queued message copies one at a time: keep() appends, next() works on the front entry and
 * is called again from each IMAP callback until the queue is empty. The folder is looked up before
 * the first append and remembered. m_busy stops keep() from starting a second chain while one is
 * running.
 */
#include "SentCopies.h"

#include <QCoreApplication>
#include <QPointer>

SentCopies::SentCopies(ImapAccount account, QObject* parent)
    : QObject(parent)
    , m_session(std::move(account))
{
}

void SentCopies::keep(const QString& person, const QByteArray& message)
{
    keep(person, [message] { return message; });
}

void SentCopies::keep(const QString& person, std::function<QByteArray()> message)
{
    m_queue.push_back({person, std::move(message)});
    if (!m_busy)
        next();
}

void SentCopies::next()
{
    // m_noFolder stays set once the lookup has failed, so copies queued later are missed here too,
    // without asking the server again.
    while (!m_noFolder.isEmpty() && !m_queue.empty()) {
        missed(m_queue.front(), m_noFolder);
        m_queue.pop_front();
    }
    if (m_queue.empty()) {
        // Cleared before the signal, so that a slot sees idle() as true and a keep() made from it
        // starts the chain again.
        m_busy = false;
        Q_EMIT drained();
        return;
    }
    m_busy = true;
    if (!m_folder) {
        // Looked up once per run: the folder does not move while the run goes on.
        m_session.listFolders([this](const QList<ImapFolder>& folders, const QString& error) {
            if (!error.isEmpty() && renewingToken())
                return;
            if (error.isEmpty())
                m_renewed = false;
            m_folder = sentFolder(folders);
            if (!error.isEmpty())
                m_noFolder = error;
            else if (!m_folder)
                m_noFolder = QCoreApplication::translate(
                    "SentCopies",
                    "The mail account has no Sent folder: none is marked as one, and none has a usual name.");
            next();
        });
        return;
    }
    m_session.append(m_folder->name, m_queue.front().message(), [this](const QString& error) {
        if (!error.isEmpty() && renewingToken())
            return;
        if (!error.isEmpty()) {
            missed(m_queue.front(), error);
        } else {
            m_renewed = false;
            Q_EMIT copied(m_queue.front().person, {});
        }
        // The copy leaves the queue only once its end is known; a renewed login therefore finds it
        // still in front.
        m_queue.pop_front();
        next();
    });
}

void SentCopies::missed(const Copy& copy, const QString& reason)
{
    m_missing << copy.person;
    Q_EMIT copied(copy.person, reason);
    if (!m_reported) {
        m_reported = true;
        Q_EMIT failed(reason);
    }
}

bool SentCopies::renewingToken()
{
    // Once until a login works again: a token refused twice is not the token's age.
    if (!m_renewToken || m_renewed || !m_session.lastLoginRefused())
        return false;
    m_renewed = true;
    m_renewToken([self = QPointer<SentCopies>(this)](const QString& token) {
        if (!self)
            return;
        if (!token.isEmpty())
            self->setBearerToken(token);
        // Also runs when no token came: the second refusal then finds m_renewed set and counts as
        // a failure.
        self->next();
    });
    return true;
}
