#pragma once

#include "Preferences.h"
#include "SendJournal.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class BounceCheck;
class QWidget;

/// What the windows do with the account's incoming side: reading a run's bounces and unsubscribe
/// requests into its journal and the do-not-mail list and, only when the user says so, putting the
/// hard bounces on that list and moving the matched reports to a folder they pick. One check at
/// a time; the login is the account's (password or access token), read without waiting.
class MailboxActions : public QObject
{
    Q_OBJECT

public:
    MailboxActions(std::shared_ptr<Preferences> preferences, std::function<void(const QString&)> status,
                   QObject* parent = nullptr);
    ~MailboxActions() override;

    /// Whether an IMAP server is set: without one, nothing about the mailbox is offered.
    bool available() const;
    bool busy() const { return m_busy; }

    /// Reads the inbox of the account that sent the run for its bounces; `window` gets the offer to
    /// move the matched reports.
    void checkBounces(const QString& journal, QWidget* window, bool offerMove = true);
    /// The check after a run, asking nothing: only when the run's mailing chose it at Send.
    void checkAfterRun(const QString& journal);
    /// The newest run that sent anything, for the Sent Recipients window; empty when none did.
    static QString newestSendingRun(const QString& journalFolder);

Q_SIGNALS:
    /// The run's journal has what the check found (also when it found nothing new).
    void checked(const QString& journal);

private:
    void checkBounces(const SendJournal::Run& run, QWidget* window, bool offerMove);
    /// Asks whether the hard bounces go on the do-not-mail list, then offers the move.
    void offerDoNotMail(const QList<SendJournal::Bounce>& bounces, const QList<quint32>& uids, QWidget* window);
    void offerMove(const QList<quint32>& uids, QWidget* window);
    void move(const QList<quint32>& uids, const QByteArray& folder);
    void finish();

    std::shared_ptr<Preferences> m_preferences;
    std::function<void(const QString&)> m_status;
    std::unique_ptr<BounceCheck> m_check;
    bool m_busy = false;
};
