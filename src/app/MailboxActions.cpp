/*
 * Runs one inbox check at a time for a sending run and then asks what to do with the findings.
 * checkBounces() picks the mailbox, reads its login and starts a BounceCheck; its result is
 * reported through m_status and checked(), then may lead to the do-not-mail question, the move
 * question, the folder choice and the move. Each step starts the next from a callback, so nothing
 * blocks. m_busy and m_check stay set along this chain, and finish() ends it; a new branch must
 * either call finish() or hand on to a step that does.
 */
#include "MailboxActions.h"

#include "BounceCheck.h"
#include "DoNotMailList.h"
#include "MailingMailbox.h"
#include "SendJournal.h"
#include "SingleLine.h"
#include "UnsubscribeToken.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

MailboxActions::MailboxActions(std::shared_ptr<Preferences> preferences, std::function<void(const QString&)> status,
                               QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_status(std::move(status))
{
}

// Defined here, where BounceCheck is a complete type: the header only declares it, and the
// unique_ptr needs its destructor.
MailboxActions::~MailboxActions() = default;

bool MailboxActions::available() const
{
    return MailingMailbox::fromPreferences(*m_preferences).configured();
}

QString MailboxActions::newestSendingRun(const QString& journalFolder)
{
    if (journalFolder.isEmpty())
        return {};
    // The first run with an accepted message is taken, so the result is the newest only as long as
    // history() lists the newest first.
    for (const SendJournal::Run& run : SendJournal::history(journalFolder))
        if (!run.sentMessageIds().isEmpty())
            return run.path;
    return {};
}

void MailboxActions::checkAfterRun(const QString& journal)
{
    // The run's own choice, made at Send; a journal of an older version has none.
    const SendJournal::Run run = SendJournal::read(journal);
    // Only a recorded "no" stops the check; a run without mailing data goes on.
    if (run.mailing && !run.mailing->mailbox.checkBouncesAfterRun)
        return;
    // With no window, neither question can be asked: both branches that open one test for it.
    checkBounces(run, nullptr, false);
}

void MailboxActions::checkBounces(const QString& journal, QWidget* window, bool offerMove)
{
    checkBounces(SendJournal::read(journal), window, offerMove);
}

void MailboxActions::checkBounces(const SendJournal::Run& run, QWidget* window, bool offerMove)
{
    // The inbox of the account that sent the run, as it was at Send; today's for an older journal.
    const MailingMailbox mailbox = run.mailing && run.mailing->mailbox.configured()
                                       ? run.mailing->mailbox
                                       : MailingMailbox::fromPreferences(*m_preferences);
    // Returns without a status line and before m_busy is set, so there is nothing to finish.
    if (!mailbox.configured())
        return;
    // Holds from the start of a check until finish(), including the time the questions are open. A
    // second check would replace m_check while its callbacks are still due.
    if (m_busy) {
        m_status(tr("The inbox is being read already."));
        return;
    }
    if (run.sentMessageIds().isEmpty()) {
        m_status(tr("This run has no accepted message to look for bounces of."));
        return;
    }
    // Set before the login is read, because the answer comes through a callback and another
    // request could arrive in between.
    m_busy = true;
    m_status(tr("Checking the inbox at %1 for bounces…").arg(singleLine(mailbox.server)));
    // This object or the window may be destroyed while the login or the inbox is being read. The
    // callbacks hold guarded pointers and test them: without the object they stop, without the
    // window they ask nothing.
    const QPointer<MailboxActions> self(this);
    const QPointer<QWidget> shownIn(window);
    readMailboxAccount(
        mailbox, *m_preferences, this,
        [self, shownIn, run, offerMove](const std::optional<ImapAccount>& account, const QString& error) {
            if (!self)
                return;
            if (!account) {
                self->m_status(error);
                self->finish();
                return;
            }
            // Kept as a member, not a local: after the check, the same object lists the folders
            // and moves the reports.
            self->m_check = std::make_unique<BounceCheck>(*account);
            self->m_check->setDoNotMail(DoNotMailList::defaultPath(), UnsubscribeToken::installationKey(),
                                        self->m_preferences->value(Setting::addHardBouncesToDoNotMail));
            self->m_check->check(run, [self, shownIn, run, offerMove](const BounceCheck::Result& result) {
                if (!self)
                    return;
                if (!result.error.isEmpty()) {
                    self->m_status(tr("The inbox could not be read: %1").arg(singleLine(result.error)));
                    self->finish();
                    return;
                }
                self->m_status(tr("Bounces: %1 bounced, %2 delayed newly found (%3 reports read).")
                                   .arg(result.bounced)
                                   .arg(result.delayed)
                                   .arg(result.read));
                if (result.unsubscribed > 0)
                    self->m_status(tr("%n people asked to unsubscribe by mail.", nullptr, result.unsubscribed));
                if (result.addedToDoNotMail > 0)
                    self->m_status(tr("%n added to the do-not-mail list.", nullptr, result.addedToDoNotMail));
                // Sent before any question opens, so listeners can read the journal again without
                // waiting for the user's answer.
                Q_EMIT self->checked(run.path);
                // An empty list stands for "no move to offer", whether none matched or the caller
                // did not want it; the steps below need no flag.
                const QList<quint32> uids = offerMove ? result.matchedUids : QList<quint32>();
                // Hard bounces are asked about first, and the uids travel along so that the move
                // can be offered afterwards. There is no finish() on this path, because the move
                // still needs m_check.
                if (!result.hardBounces.isEmpty() && shownIn) {
                    self->offerDoNotMail(result.hardBounces, uids, shownIn);
                    return;
                }
                if (!uids.isEmpty() && shownIn) {
                    self->offerMove(uids, shownIn);
                    return;
                }
                self->finish();
            });
        });
}

void MailboxActions::offerDoNotMail(const QList<SendJournal::Bounce>& bounces, const QList<quint32>& uids,
                                    QWidget* window)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"),
                                tr("%n of the people bounced for good.", nullptr, int(bounces.size())),
                                QMessageBox::NoButton, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("hardBouncesQuestion"));
    QStringList addresses;
    for (const SendJournal::Bounce& bounce : bounces)
        addresses << bounce.address;
    box->setInformativeText(tr("Later mailings leave the people on the do-not-mail list out."));
    box->setDetailedText(addresses.join(QLatin1Char('\n')));
    QPushButton* addButton = box->addButton(
        tr("Add the %n hard bounces to the do-not-mail list", nullptr, int(bounces.size())), QMessageBox::AcceptRole);
    box->addButton(tr("Not Now"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, addButton, bounces, uids](QAbstractButton* button) {
        if (button == addButton) {
            // No value means the list could not be written; a count of 0 is still a success and is
            // reported as such.
            const std::optional<int> added =
                BounceCheck::addToDoNotMail(DoNotMailList::defaultPath(), bounces, QDate::currentDate());
            m_status(added ? tr("%n added to the do-not-mail list.", nullptr, *added)
                           : tr("The do-not-mail list could not be written."));
        }
        QWidget* parent = box->parentWidget();
        // The move is offered whichever button was pressed: declining the list says nothing about
        // the reports.
        if (!uids.isEmpty() && parent) {
            offerMove(uids, parent);
            return;
        }
        finish();
    });
    // open() returns at once, so the button handler works on its own copies of the bounces and
    // uids.
    box->open();
}

void MailboxActions::offerMove(const QList<quint32>& uids, QWidget* window)
{
    // Never by itself: the reports stay in the inbox unless the user picks a folder for them.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vemko"),
                                uids.size() == 1 ? tr("1 report in the inbox matches this run.")
                                                 : tr("%1 reports in the inbox match this run.").arg(uids.size()),
                                QMessageBox::NoButton, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(tr("They stay where they are unless you move them."));
    QPushButton* moveButton = box->addButton(tr("Move Matched Bounces to a Folder…"), QMessageBox::AcceptRole);
    box->addButton(tr("Leave Them"), QMessageBox::RejectRole);
    box->setObjectName(QStringLiteral("moveBouncesQuestion"));
    connect(box, &QMessageBox::buttonClicked, this, [this, box, moveButton, uids](QAbstractButton* button) {
        // Leaving the reports ends the whole check. The move needs the BounceCheck that found
        // them, so without it there is nothing to go on with either.
        if (button != moveButton || !m_check) {
            finish();
            return;
        }
        QWidget* parent = box->parentWidget();
        m_check->listFolders(
            [this, uids, parent = QPointer<QWidget>(parent)](const QList<ImapFolder>& folders, const QString& error) {
                // Listing takes time and the window may be gone by now. That case ends quietly;
                // only a listing error is told.
                if (!error.isEmpty() || !parent) {
                    if (!error.isEmpty())
                        m_status(tr("The folders could not be listed: %1").arg(singleLine(error)));
                    finish();
                    return;
                }
                QStringList names;
                // The reports are in the inbox already, and an IMAP folder marked \Noselect cannot
                // hold messages. INBOX is compared without case, as IMAP defines that name.
                for (const ImapFolder& folder : folders)
                    if (folder.name.compare("INBOX", Qt::CaseInsensitive) != 0 &&
                        !folder.hasAttribute(QLatin1String("\\Noselect")))
                        names << folder.displayName;
                auto* ask = new QInputDialog(parent);
                ask->setAttribute(Qt::WA_DeleteOnClose);
                ask->setObjectName(QStringLiteral("bounceFolderQuestion"));
                ask->setWindowTitle(QStringLiteral("Vemko"));
                ask->setLabelText(tr("Move the matched reports to:"));
                ask->setComboBoxItems(names);
                ask->setComboBoxEditable(false);
                connect(ask, &QInputDialog::finished, this, [this, ask, folders, uids](int answer) {
                    if (answer != QDialog::Accepted) {
                        finish();
                        return;
                    }
                    // The user picks a display name, but the move takes the folder's own name, so
                    // the choice is looked up again. If two folders show the same name, the first
                    // one wins.
                    for (const ImapFolder& folder : folders)
                        if (folder.displayName == ask->textValue()) {
                            move(uids, folder.name);
                            return;
                        }
                    finish();
                });
                ask->open();
            });
    });
    box->open();
}

void MailboxActions::move(const QList<quint32>& uids, const QByteArray& folder)
{
    // m_check is still there because finish() has not run since the check. The count is copied for
    // the status line, which comes when the move is answered.
    m_check->moveMatched(
        uids, folder, [self = QPointer<MailboxActions>(this), count = uids.size()](const QString& error) {
            if (!self)
                return;
            self->m_status(error.isEmpty() ? tr("%1 reports moved.").arg(count)
                                           : tr("The reports could not be moved: %1").arg(singleLine(error)));
            self->finish();
        });
}

void MailboxActions::finish()
{
    // release() empties m_check at once, so a new check may start and store its own object while
    // the old one waits for deletion.
    m_busy = false;
    // The check may be inside its own answer: it goes once control is back in the loop.
    if (m_check)
        m_check.release()->deleteLater();
}
