/*
 * Runs IMAP requests one after another on a background thread, over a single kept libcurl handle,
 * and reports results through callbacks on the session's thread. A public method wraps its work in
 * a job for Worker::run; runNext executes it there, perform makes each exchange with the server,
 * and answer sends the callback back through post and answerNext. Two queues, each with its own
 * lock, carry calls in the two directions and keep their order. The handle, the account and the
 * last result code are used by jobs alone and need no lock, while the timeout and the stop flag
 * are atomic because other threads set them.
 */
#include "ImapSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>

namespace {

// Looks the text up at run time. Callers wrap their literals in QT_TRANSLATE_NOOP so that the
// translation tools find them, and the context given there has to be the same "ImapSession" as
// here.
QString translated(const char* text)
{
    return QCoreApplication::translate("ImapSession", text);
}

/// What went wrong, in the user's words; the library's own text only where it is the server's.
QString errorText(CURLcode code, const ImapAccount& account, const char* detail)
{
    const QString server = account.server;
    switch (code) {
    // The empty string means success throughout: callers test error.isEmpty() instead of a code.
    case CURLE_OK:
        return {};
    case CURLE_LOGIN_DENIED:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "The mail server %1 refused the login for %2."))
            .arg(server, account.username);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
        return translated(QT_TRANSLATE_NOOP(
                              "ImapSession",
                              "The secure connection to %1 could not be set up (its certificate was not accepted); "
                              "nothing was sent to it."))
            .arg(server);
    case CURLE_USE_SSL_FAILED:
        return translated(QT_TRANSLATE_NOOP(
                              "ImapSession",
                              "%1 does not offer STARTTLS, and Vemko logs in only over an encrypted connection."))
            .arg(server);
    case CURLE_COULDNT_RESOLVE_HOST:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "The mail server %1 could not be found.")).arg(server);
    case CURLE_COULDNT_CONNECT:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "Could not connect to %1 on port %2."))
            .arg(server)
            .arg(account.port);
    case CURLE_OPERATION_TIMEDOUT:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "The mail server %1 did not answer in time.")).arg(server);
    case CURLE_ABORTED_BY_CALLBACK:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "Stopped."));
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return translated(QT_TRANSLATE_NOOP("ImapSession", "The connection to %1 was lost.")).arg(server);
    default:
        break;
    }
    // The error buffer starts out zeroed and may stay empty, in which case libcurl's general text
    // for the code is used below. simplified() folds line breaks, so the message stays on one
    // line.
    const QString said = QString::fromUtf8(detail).simplified();
    // Both values go into one arg() call: replaced one after the other, a "%2" inside the first
    // would be taken for a placeholder.
    return translated(QT_TRANSLATE_NOOP("ImapSession", "The mail server %1 answered: %2"))
        .arg(server, said.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : said);
}

// libcurl may deliver one answer in many pieces, so each is appended. Returning any count other
// than the one received would make it fail the transfer.
size_t collect(char* data, size_t size, size_t count, void* into)
{
    static_cast<QByteArray*>(into)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct Upload
{
    // Not owned: the bytes must stay alive and unchanged until perform returns.
    const QByteArray* bytes = nullptr;
    qsizetype at = 0;
};

// Hands out the next part of the upload. With 100000 bytes to send and room for 65536, the first
// call gives 65536 and the second 34464; a call after that gives 0, which libcurl takes as the end
// of the data.
size_t supply(char* buffer, size_t size, size_t count, void* from)
{
    auto* upload = static_cast<Upload*>(from);
    const qsizetype piece =
        std::min<qsizetype>(static_cast<qsizetype>(size * count), upload->bytes->size() - upload->at);
    std::memcpy(buffer, upload->bytes->constData() + upload->at, static_cast<size_t>(piece));
    upload->at += piece;
    return static_cast<size_t>(piece);
}

// libcurl calls this regularly during a transfer, and a nonzero result ends it with
// CURLE_ABORTED_BY_CALLBACK, shown as "Stopped."
int stopWhenAsked(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

/// Owns the libcurl handle; lives on its own thread, and only there touches the handle.
class ImapSession::Worker : public QObject
{
public:
    explicit Worker(ImapAccount account)
        : m_account(std::move(account))
    {
        // The global setup belongs to the process and not to a session, so it runs once however
        // many workers are made, and before any of them can create a handle.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        // From here on, queued calls to this object run on m_thread, which is what makes runNext
        // execute there.
        moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("IMAP"));
        m_thread.start();
    }

    ~Worker() override
    {
        // Set before waiting: a running transfer ends at its next progress call and those still
        // queued end the same way, so the wait below does not last for whole downloads.
        m_stop = true;
        // The handle is the thread's: it is cleaned up there, after the requests queued before.
        std::promise<void> closed;
        run([this, &closed] {
            closeHandle();
            closed.set_value();
        });
        // The job refers to the local promise, so this frame must not end before the job has run.
        // The thread is told to quit only afterwards, since a stopped event loop would leave the
        // queued job undone and this wait without an end.
        closed.get_future().wait();
        m_thread.quit();
        m_thread.wait();
    }

    /// Queues the job for this thread. The job goes through a queue under a lock of our own, not
    /// inside Qt's event, so that the hand-over is one the thread checkers can see.
    void run(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> hold(m_jobsLock);
            m_jobs.push_back(std::move(job));
        }
        // One event is posted for each job, after the job is in the queue, so runNext finds work
        // when it is called and takes exactly one.
        QMetaObject::invokeMethod(this, &Worker::runNext, Qt::QueuedConnection);
    }

    /// Hands an answer to the session's thread. The session outlives every job (its destructor
    /// waits for them), and an answer posted while it is being destroyed is dropped with it.
    void answer(ImapSession* session, std::function<void()> call)
    {
        if (m_stop)
            return;
        // Of the exchange that ended the request: the one that failed, if one did.
        const bool loginRefused = m_lastCode == CURLE_LOGIN_DENIED;
        // The outcome travels by value, because the worker may be in its next exchange when the
        // callback runs. It is stored just before the call, so a callback sees the login result of
        // its own request and not of a later one.
        session->post([session, loginRefused, call = std::move(call)] {
            session->m_loginRefused = loginRefused;
            call();
        });
    }

    void setBearerToken(const QString& token) { m_account.bearerToken = token; }

    /// One exchange on the kept connection; returns the error, empty on success.
    QString perform(const QByteArray& path, const char* customRequest, const QByteArray* upload, QByteArray* answer,
                    const QByteArray& section = {})
    {
        // Created at the first request and then kept, so that later exchanges can reuse the open,
        // logged-in connection.
        if (!m_curl)
            m_curl = curl_easy_init();
        if (!m_curl)
            return translated(QT_TRANSLATE_NOOP("ImapSession", "The IMAP client could not be started."));
        CURL* curl = m_curl;
        // The path is encoded whole, so a '/' inside a folder name becomes %2F and is not read as
        // a URL separator. The section is added as it is, since its ';' and '=' are URL syntax:
        // folder "Work/2024" with "/;UID=7" ends in "/Work%2F2024/;UID=7".
        const QByteArray url = (m_account.useSSL ? "imaps://" : "imap://") + QUrl::toAce(m_account.server) + ':' +
                               QByteArray::number(m_account.port) + '/' +
                               QUrl::toPercentEncoding(QString::fromLatin1(path)) + section;
        char detail[CURL_ERROR_SIZE] = {};
        Upload from{upload, 0};
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (m_account.trustedCertificatesFile) {
            const QByteArray file = QFile::encodeName(*m_account.trustedCertificatesFile);
            curl_easy_setopt(curl, CURLOPT_CAINFO, file.constData());
            curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        const QByteArray user = m_account.username.toUtf8();
        const QByteArray password = m_account.password.toUtf8();
        const QByteArray bearer = m_account.bearerToken.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        // A bearer token takes precedence over the password. Both options are cleared after every
        // exchange, so the credentials in use have to be set anew each time.
        if (bearer.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        } else {
            curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, bearer.constData());
        }
        // Limits connecting and silence, not the total time: a transfer is given up when it stays
        // below one byte per second for the whole timeout, while a large message that keeps moving
        // may take longer.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_stop);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
        // Options persist in the handle, so null is set too: it removes the command of the
        // previous exchange and lets libcurl choose its own, APPEND for an upload or a message
        // fetch for a URL with a UID.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customRequest);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, answer);
        // Switched off explicitly for other requests, or one following an append would still count
        // as an upload.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, upload ? 1L : 0L);
        if (upload) {
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, supply);
            curl_easy_setopt(curl, CURLOPT_READDATA, &from);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload->size()));
        }
        const CURLcode code = curl_easy_perform(curl);
        // Kept for answer(), which has only the error text and could not tell a refused login from
        // another failure.
        m_lastCode = code;
        // No pointer into this frame may outlive it in the handle.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
        curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, nullptr);
        return errorText(code, m_account, detail);
    }

    // Written from the session's thread while the worker reads it, hence atomic.
    std::atomic<int> m_timeoutSeconds = 60;
    std::atomic<bool> m_stop = false;
    CURLcode m_lastCode = CURLE_OK;

private:
    void runNext()
    {
        std::function<void()> job;
        {
            // The lock covers only taking the job out. Held while the job runs, it would block
            // every caller of run() for the length of a network exchange.
            const std::lock_guard<std::mutex> hold(m_jobsLock);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }

    std::mutex m_jobsLock;
    std::deque<std::function<void()>> m_jobs;
    void closeHandle()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }

    ImapAccount m_account;
    CURL* m_curl = nullptr;
    QThread m_thread;
};

ImapSession::ImapSession(ImapAccount account, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>(std::move(account)))
{
}

ImapSession::~ImapSession() = default;

// The mirror image of Worker::run: it may be called from either thread, and the call runs later on
// the session's thread, never inside post itself.
void ImapSession::post(std::function<void()> call)
{
    {
        const std::lock_guard<std::mutex> hold(m_answersLock);
        m_answers.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, &ImapSession::answerNext, Qt::QueuedConnection);
}

void ImapSession::answerNext()
{
    std::function<void()> call;
    {
        const std::lock_guard<std::mutex> hold(m_answersLock);
        if (m_answers.empty())
            return;
        call = std::move(m_answers.front());
        m_answers.pop_front();
    }
    // Called with the lock released: a callback may start a request that posts at once, as move
    // does for an unusable name, and locking the same mutex again would deadlock.
    call();
}

void ImapSession::setTimeoutSeconds(int seconds)
{
    // Not queued, unlike the token: requests already waiting will use the new value as well, but
    // an exchange under way keeps the one it started with.
    m_worker->m_timeoutSeconds = seconds;
}

void ImapSession::setBearerToken(const QString& token)
{
    // Queued as a request is, so that it takes effect between the requests made before and after.
    m_worker->run([worker = m_worker.get(), token] { worker->setBearerToken(token); });
}

void ImapSession::listFolders(FoldersDone done)
{
    // The job holds a plain pointer to the worker. A shared one could be the last to go on the
    // worker's own thread, where the destructor would wait for itself.
    m_worker->run([worker = m_worker.get(), self = this, done = std::move(done)] {
        QByteArray answer;
        // The path is empty because LIST needs no folder selected; the pattern "*" matches names
        // on every level.
        const QString error = worker->perform({}, "LIST \"\" \"*\"", nullptr, &answer);
        const QList<ImapFolder> folders = error.isEmpty() ? parseListResponses(answer) : QList<ImapFolder>();
        worker->answer(self, [done, folders, error] { done(folders, error); });
    });
}

void ImapSession::append(const QByteArray& folderName, const QByteArray& message, Done done)
{
    // The message is captured by value, so the address given to perform stays valid until the
    // upload ends, whatever the caller does with its own copy.
    m_worker->run([worker = m_worker.get(), self = this, folderName, message, done = std::move(done)] {
        QByteArray answer;
        const QString error = worker->perform(folderName, nullptr, &message, &answer);
        worker->answer(self, [done, error] { done(error); });
    });
}

namespace {

// Collects the numbers from every SEARCH line of the answer. "* SEARCH 3 9" leaves " 3 9" after
// the first 8 characters; the empty word before the 3 fails to convert and is passed over. No hits
// give an empty list, which is not an error.
QList<quint32> searchResults(const QByteArray& answer)
{
    QList<quint32> uids;
    for (const QByteArray& line : answer.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("* SEARCH"))
            continue;
        for (const QByteArray& word : trimmed.sliced(8).split(' ')) {
            bool ok = false;
            const quint32 uid = word.toUInt(&ok);
            if (ok && uid > 0)
                uids.append(uid);
        }
    }
    return uids;
}

/// An IMAP quoted string: the only form a folder name takes in a command Vemko writes itself.
QByteArray quotedName(const QByteArray& name)
{
    // Backslashes are doubled first; in the other order, those added before the quotes would be
    // doubled too. A name a"b becomes "a\"b".
    QByteArray quoted = name;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

} // namespace

void ImapSession::searchSince(const QByteArray& folderName, QDate day, UidsDone done, const QByteArray& alsoMatching)
{
    // RFC 3501's date, with English month names whatever the locale.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day must be a valid date, since its month, 1 to 12, indexes the table. 5 March 2024
    // gives "UID SEARCH SINCE 5-Mar-2024"; alsoMatching is added after a space as further search
    // criteria, unquoted, so it must already be in IMAP syntax.
    const QByteArray command = "UID SEARCH SINCE " + QByteArray::number(day.day()) + '-' + months[day.month() - 1] +
                               '-' + QByteArray::number(day.year()) +
                               (alsoMatching.isEmpty() ? QByteArray() : ' ' + alsoMatching);
    m_worker->run([worker = m_worker.get(), self = this, folderName, command, done = std::move(done)] {
        QByteArray answer;
        // The folder goes in the URL, which makes libcurl select it before it sends the command.
        const QString error = worker->perform(folderName, command.constData(), nullptr, &answer);
        const QList<quint32> uids = error.isEmpty() ? searchResults(answer) : QList<quint32>();
        worker->answer(self, [done, uids, error] { done(uids, error); });
    });
}

void ImapSession::fetch(const QByteArray& folderName, quint32 uid, MessageDone done)
{
    m_worker->run([worker = m_worker.get(), self = this, folderName, uid, done = std::move(done)] {
        // libcurl reads a message with BODY[], which marks it read: a message that was unread is
        // marked unread again, so that reading the mailbox changes nothing in it.
        const QByteArray id = QByteArray::number(uid);
        // The flags are asked for before the message is read, because afterwards \Seen would be
        // set either way and the earlier state lost.
        QByteArray flags;
        QString error =
            worker->perform(folderName, QByteArray("UID FETCH " + id + " (FLAGS)").constData(), nullptr, &flags);
        QByteArray message;
        if (error.isEmpty())
            error = worker->perform(folderName, nullptr, nullptr, &message, "/;UID=" + id);
        // Reached only after a successful read. If restoring the flag fails, the whole fetch
        // counts as failed and the callback gets an empty message with the error, although the
        // bytes had arrived.
        if (error.isEmpty() && !flags.contains("\\Seen")) {
            QByteArray ignored;
            error = worker->perform(folderName, QByteArray("UID STORE " + id + " -FLAGS.SILENT (\\Seen)").constData(),
                                    nullptr, &ignored);
        }
        worker->answer(self, [done, message, error] { done(error.isEmpty() ? message : QByteArray(), error); });
    });
}

void ImapSession::move(const QByteArray& folderName, const QList<quint32>& uids, const QByteArray& toFolder, Done done)
{
    // Builds the UID set with commas between the numbers: 4, 7 and 9 become "4,7,9".
    QByteArray set;
    for (const quint32 uid : uids)
        set += (set.isEmpty() ? "" : ",") + QByteArray::number(uid);
    // A folder's name comes from the server (a literal in its LIST may hold any byte): one that
    // would end the command line is never written into one.
    if (toFolder.contains('\r') || toFolder.contains('\n') || toFolder.contains('\0')) {
        // Posted instead of called directly, so that done runs after move has returned, as with
        // every other outcome. It bypasses the worker and can arrive before the answers to earlier
        // requests.
        post([done = std::move(done)] {
            done(QCoreApplication::translate("ImapSession", "That folder's name cannot be used in a command."));
        });
        return;
    }
    // Only the target is written into the command and needs quoting; the source folder reaches
    // perform as the path and is encoded there.
    const QByteArray command = "UID MOVE " + set + ' ' + quotedName(toFolder);
    m_worker->run([worker = m_worker.get(), self = this, folderName, command, done = std::move(done)] {
        QByteArray answer;
        const QString error = worker->perform(folderName, command.constData(), nullptr, &answer);
        worker->answer(self, [done, error] { done(error); });
    });
}
