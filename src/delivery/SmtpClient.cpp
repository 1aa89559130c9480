#include "SmtpClient.h"

#include "EmailAddress.h"
#include "SmtpDialogue.h"
#include "SmtpReply.h"
#include "SystemErrorText.h"

#include "LogFile.h"
#include "SingleLine.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/DNS.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/X509Certificate.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The threshold is Warning, so the transcript lines and state changes logged with qCDebug stay
// silent until this category is enabled; ignored calls are logged as warnings and do show.
Q_LOGGING_CATEGORY(lcSmtp, "vemko.smtp", QtWarningMsg)

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

SmtpTimeouts& processDefaultTimeouts()
{
    // Built on first use, so it is ready even for a client created during static initialization.
    // The reference handed out is what setDefaultTimeouts() writes through, without a lock; each
    // client copies the values in its constructor and is not affected by later changes.
    static SmtpTimeouts timeouts;
    return timeouts;
}

constexpr qsizetype MaxTranscriptLines = 1000;
// Large enough that a message goes out in a few writes, small enough that a stalled peer is
// noticed within one data-block timeout.
constexpr qsizetype WriteChunk = 1 << 20;

// Both helpers leave by exception and never return, which is why callers put no return or break
// after them, as in the Malformed case of readReply(). The flag in SmtpFailure decides whether
// run() reports Lost or TimedOut.
[[noreturn]] void lost(const QString& reason)
{
    throw SmtpFailure{false, reason};
}

[[noreturn]] void timedOut(const QString& reason)
{
    throw SmtpFailure{true, reason};
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The verification error OpenSSL reported during this thread's latest handshake ("certificate has
// expired", …). POCO only says "certificate verify failed"; its SSLManager event knows the reason.
thread_local std::string t_verificationError;

// OpenSSL verifies the chain inside completeHandshake(), so this runs on the worker thread that
// drives the handshake, and the thread-local text belongs to that connection alone. Refusing to
// ignore the error keeps the handshake failing; the text only improves the message.
void recordVerificationError(const void*, Poco::Net::VerificationErrorArgs& args)
{
    t_verificationError = args.errorMessage();
    args.setIgnoreError(false);
}

void initializeTls()
{
    static std::once_flag once;
    // Workers of several clients may reach their first handshake together. call_once registers the
    // delegate a single time and makes the others wait until that is done.
    std::call_once(once, [] {
        Poco::Net::initializeSSL();
        Poco::Net::SSLManager::instance().ClientVerificationError += Poco::delegate(&recordVerificationError);
    });
}

/// One context per trusted-certificates file, kept while the file is unchanged: loading the
/// system's CAs for every message would cost more than the handshake.
Poco::Net::Context::Ptr clientContext(const QString& caFile)
{
    static std::mutex mutex;
    static std::map<QString, std::pair<QDateTime, Poco::Net::Context::Ptr>> contexts;
    // Without a file the time stays an invalid QDateTime, which equals the stored one, so that
    // context is built once and then reused.
    const QDateTime modified = caFile.isEmpty() ? QDateTime() : QFileInfo(caFile).lastModified();
    std::lock_guard lock(mutex);
    auto& entry = contexts[caFile];
    // A file that has since been deleted also lands here: its modification time becomes invalid
    // and differs from the stored one, and the readability check then ends the connection instead
    // of going on with the old context. When that check throws, the entry keeps its old content,
    // so the next attempt tests the file again.
    if (entry.second.isNull() || entry.first != modified) {
        if (!caFile.isEmpty() && !QFileInfo(caFile).isReadable())
            lost(QCoreApplication::translate("SmtpClient", "The trusted certificates file %1 cannot be read.")
                     .arg(caFile));
        Poco::Net::Context::Params params;
        // Strict verification on the client side makes the handshake fail unless the server's
        // chain leads to a trusted authority. The system's authorities and those in caFile both
        // count.
        params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
        params.loadDefaultCAs = true;
        params.caLocation = caFile.toStdString();
        params.cipherList = "DEFAULT";
        // The curves servers commonly take first: an X448 key that most refuse costs a round trip.
        params.ecdhCurve = "X25519:P-256:X448:P-384:P-521";
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
        // Leaves TLS 1.2 as the lowest version that can be negotiated.
        context->disableProtocols(Poco::Net::Context::PROTO_SSLV2 | Poco::Net::Context::PROTO_SSLV3 |
                                  Poco::Net::Context::PROTO_TLSV1 | Poco::Net::Context::PROTO_TLSV1_1);
        entry = {modified, context};
    }
    // The returned pointer shares ownership, so a connection still using a context keeps it alive
    // after a changed file has replaced the entry.
    return entry.second;
}

/// The TLS sessions of connections that passed every check, one per account, server name, port and
/// trusted-certificates file, in memory only: the next connection to the same place offers it and,
/// when the server takes it, skips the certificate chain. Nothing else ever sees a session.
class TlsSessions
{
public:
    static TlsSessions& instance()
    {
        static TlsSessions* const sessions = new TlsSessions;
        return *sessions;
    }

    Poco::Net::Session::Ptr find(const std::string& key)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_sessions.find(key);
        return it == m_sessions.end() ? Poco::Net::Session::Ptr() : it->second;
    }

    void keep(const std::string& key, Poco::Net::Session::Ptr session)
    {
        std::lock_guard lock(m_mutex);
        // A run speaks to one server; many entries mean many accounts tried, none worth a lookup.
        if (m_sessions.size() >= 64 && !m_sessions.contains(key))
            m_sessions.clear();
        m_sessions[key] = std::move(session);
    }

    void forget(const std::string& key)
    {
        std::lock_guard lock(m_mutex);
        m_sessions.erase(key);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_sessions.clear();
    }

private:
    std::mutex m_mutex;
    std::map<std::string, Poco::Net::Session::Ptr> m_sessions;
};

/// OpenSSL's own name check (RFC 6125): subjectAltName first, an IP literal against its IP entries.
bool certificateNamesHost(const Poco::Net::X509Certificate& certificate, const std::string& host)
{
    // The OpenSSL check functions take a non-const pointer. They return 1 for a match, 0 for none
    // and a negative value on error, so comparing with 1 counts an error as a mismatch.
    X509* x509 = const_cast<X509*>(certificate.certificate());
    Poco::Net::IPAddress literal;
    if (Poco::Net::IPAddress::tryParse(host, literal))
        return X509_check_ip_asc(x509, host.c_str(), 0) == 1;
    // The flag refuses wildcards that cover part of a label: "*.example.org" can match
    // mail.example.org, "m*.example.org" cannot.
    return X509_check_host(x509, host.data(), host.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

// Truncates toward zero, so 0.4 ms becomes 0; a caller that must not pass 0 raises the result
// itself, as handshake() does for poll().
qint64 milliseconds(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

/// The threads the clients' workers run on. A worker holds one thread from its start to its end, so
/// a client never waits for another one's network (a test message may go out beside a run's); when
/// the worker ends, its thread waits here for the next worker instead of ending. A worker that has
/// reported its last outcome says so (finishing()): a worker started after that outcome, the next
/// message's, goes on the same thread as soon as the last few instructions of the old one are done,
/// so a run, one message at a time, uses one thread however many connections it opens. Plain
/// standard threads, so that the thread sanitizer sees every hand-over. The pool is never
/// destroyed: a thread still serving a client at exit must not meet a destroyed pool.
class WorkerThreads
{
public:
    static WorkerThreads& instance()
    {
        static WorkerThreads* const threads = new WorkerThreads;
        return *threads;
    }

    /// Runs the job on a thread that no other job with a connection uses.
    void start(std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        Slot* chosen = nullptr;
        for (Slot& slot : m_slots) {
            if (slot.quit || slot.next)
                continue;
            if (!slot.busy) {
                chosen = &slot;
                break;
            }
            if (slot.finishing && !chosen)
                chosen = &slot;
        }
        if (!chosen) {
            chosen = &m_slots.emplace_back();
            chosen->thread = std::thread([this, chosen] { serve(*chosen); });
        }
        chosen->next = std::move(job);
        chosen->wake.notify_one();
    }

    /// Called by a job on its own thread once nothing it does can wait on the network any more.
    void finishing()
    {
        std::lock_guard lock(m_mutex);
        if (t_slot)
            t_slot->finishing = true;
    }

    /// Ends and joins every thread without a job; a thread still serving a client is left to it.
    void joinIdle()
    {
        std::list<Slot> idle;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_slots.begin(); it != m_slots.end();) {
                const auto next = std::next(it);
                if (!it->busy && !it->next) {
                    it->quit = true;
                    it->wake.notify_one();
                    idle.splice(idle.end(), m_slots, it);
                }
                it = next;
            }
        }
        for (Slot& slot : idle)
            slot.thread.join();
    }

private:
    struct Slot
    {
        std::thread thread;
        std::condition_variable wake;
        std::function<void()> next; ///< the job to run once the thread is free
        bool busy = false;          ///< a job runs
        bool finishing = false;     ///< that job has reported its last outcome
        bool quit = false;
    };

    WorkerThreads() = default;

    void serve(Slot& slot)
    {
        std::unique_lock lock(m_mutex);
        t_slot = &slot;
        for (;;) {
            slot.wake.wait(lock, [&slot] { return slot.next || slot.quit; });
            if (!slot.next)
                return;
            std::function<void()> job = std::exchange(slot.next, nullptr);
            slot.busy = true;
            slot.finishing = false;
            lock.unlock();
            job();
            job = nullptr; // what it holds goes before the thread is offered again
            lock.lock();
            slot.busy = false;
        }
    }

    static inline thread_local Slot* t_slot = nullptr;
    std::mutex m_mutex;
    std::list<Slot> m_slots; // a list: each thread keeps a reference to its slot
};

/// Set once a worker's loop has ended on its thread; shared, so that the thread may still signal
/// it while the worker is already being destroyed.
class Ending
{
public:
    void done()
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    bool waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_done; });
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};

} // namespace

/// What one step on the worker came to, with the connection's facts as they now stand.
struct SmtpClient::Outcome
{
    enum class Kind
    {
        Established,
        ServiceReady,
        AuthCompleted,
        AuthFailed,
        Sent,
        NotSent,
        ResetDone,
        Lost,
        TimedOut,
        Terminated
    } kind;
    bool secure = false;
    bool resumed = false;
    bool mailAnswered = false;
    QStringList mechanisms;
    std::optional<SmtpReply> lastReply;
    QString error;
    QByteArrayList transcript;
    /// The system's own texts that `error` gives in other words, for the log.
    QStringList systemTexts;
};

/// The outcomes on their way from the worker to the client, in order. They travel under a lock of
/// our own rather than inside Qt's queued call, so that the thread sanitizer, which cannot see the
/// locks inside Qt, sees each hand-over.
struct SmtpClient::Outbox
{
    std::mutex mutex;
    std::deque<Outcome> outcomes;
};

/// The blocking side of the client: owns the socket, runs the requests one after another on
/// a thread of the pool and posts one Outcome per step back to the client's thread.
class SmtpClient::Worker
{
public:
    struct Request
    {
        enum class Kind
        {
            Connect,
            StartSsl,
            StartTls,
            Authenticate,
            Send,
            Reset,
            Close
        } kind;
        QByteArray user = {};
        QByteArray password = {};
        QByteArray mechanism = {};
        std::shared_ptr<OutgoingMessage> message = {};
        QByteArray from = {};
        QByteArrayList to = {};
        bool thenQuit = false;   ///< the session ends with this message
        bool afterLogin = false; ///< asked for ahead of the AUTH: goes only once AUTH has succeeded
    };

    Worker(SmtpClient* client, const QString& host, int port, bool implicitTls, const QString& caFile,
           const std::optional<QString>& sessionScope, const SmtpTimeouts& timeouts)
        : m_client(client)
        , m_host(host.toStdString())
        , m_port(port)
        , m_implicitTls(implicitTls)
        , m_caFile(caFile)
        , m_sessionKey(
              sessionScope
                  ? QStringList{*sessionScope, host, QString::number(port), caFile}.join(QChar(0)).toStdString()
                  : std::string())
        , m_timeouts(timeouts)
        , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_dialogue({[this](std::chrono::milliseconds timeout) { return readReply(timeout); },
                      [this](const QByteArray& bytes, std::chrono::milliseconds timeout) { write(bytes, timeout); },
                      [this] { return hasInput(); }},
                     timeouts)
    {
        WorkerThreads::instance().start([this, ending = m_ending] {
            run();
            ending->done(); // the last touch: the worker may be gone right after it
        });
    }

    ~Worker()
    {
        stop();
        m_ending->wait();
        ::close(m_wakeFd);
    }

    /// Waits at most `limit` for the loop to end by itself (after a Close), then stops it.
    void finish(std::chrono::milliseconds limit)
    {
        if (!m_ending->waitFor(limit))
            stop();
        m_ending->wait();
    }

    void post(Request request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(request));
        }
        // Done after the lock is released, so the woken worker does not run straight into a held
        // mutex.
        wake();
    }

    /// Read on the client's thread while the worker may be writing or reading.
    bool messageDataSent() const { return m_dialogue.messageDataSent(); }

    /// Ends the worker as soon as possible: blocking reads and writes fail at once.
    void stop()
    {
        // The lock keeps m_fd valid during the shutdown: closeSocket() needs the same mutex, so
        // the number cannot be closed and reused by another socket in between. Requests still in
        // the queue are dropped, because nextRequest() looks at m_stopping first.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        wake();
    }

private:
    using Kind = Outcome::Kind;

    void wake() const
    {
        const uint64_t one = 1;
        // The result can be ignored: a non-blocking eventfd refuses a write only when its counter
        // is full, and then it is readable anyway and the worker wakes.
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }

    void run()
    {
        // A write to a connection the server has closed must fail with EPIPE, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        for (;;) {
            try {
                Request request;
                m_sending = false;
                if (!nextRequest(request))
                    break;
                m_sending = request.kind == Request::Kind::Send;
                if (!handle(request))
                    break;
            } catch (const SmtpFailure& failure) {
                fail(failure.timedOut ? Kind::TimedOut : Kind::Lost, failure.reason);
                break;
            } catch (const Poco::TimeoutException&) {
                fail(Kind::TimedOut, QCoreApplication::translate("SmtpClient", "The server did not answer in time."));
                break;
            } catch (const Poco::Exception& e) {
                const QString original = fromStd(e.displayText());
                const QString words = inOwnWords(e.displayText());
                fail(Kind::Lost,
                     words == original
                         ? QStringLiteral("%1: %2").arg(fromStd(e.name()), original)
                         : QCoreApplication::translate("SmtpClient", "The connection failed: %1").arg(words));
                break;
            } catch (const std::exception& e) {
                fail(Kind::Lost, QString::fromLocal8Bit(e.what()));
                break;
            }
        }
        closeSocket(false);
    }

    /// Waits for the next request; while connected and idle, a server that closes the connection
    /// or speaks out of turn ends it.
    bool nextRequest(Request& request)
    {
        for (;;) {
            {
                // The queue is checked before each poll. A post() that slips in between the unlock
                // and the poll is not missed, since the eventfd stays readable until it is read.
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return false;
                if (!m_queue.empty()) {
                    request = std::move(m_queue.front());
                    m_queue.pop_front();
                    return true;
                }
            }
            // poll() skips a negative descriptor, so before the connection exists only the wake
            // descriptor counts. The wait has no limit of its own; the client's exchange timer
            // ends it through stop().
            pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_connected ? m_socket.impl()->sockfd() : -1, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                // One read resets the counter however many posts it stands for: three posts may
                // cause a single wake-up, and the loop then takes the three requests one by one
                // from the queue.
                uint64_t count;
                [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
            }
            if (fds[1].revents != 0)
                unsolicitedInput();
        }
    }

    // Called when the idle socket becomes readable or reports an error. Over plain TCP this always
    // ends the connection, since nothing is due from the server between requests; over TLS it
    // returns if no application data follows within 1 ms.
    void unsolicitedInput()
    {
        char buffer[4096];
        if (m_secure) {
            // A TLS record without application data (a session ticket, say) is no news.
            m_socket.setReceiveTimeout(Poco::Timespan(0, 1000));
            try {
                const int n = m_socket.receiveBytes(buffer, sizeof buffer);
                if (n > 0)
                    m_reader.append(buffer, n);
            } catch (const Poco::TimeoutException&) {
                return;
            }
        } else {
            const int n = m_socket.receiveBytes(buffer, sizeof buffer);
            if (n > 0)
                m_reader.append(buffer, n);
        }
        // A complete reply, such as a 421 sent before closing, goes to the dialogue before the
        // exception is thrown, because report() takes the last reply and the transcript from
        // there.
        SmtpReply reply;
        if (m_reader.take(reply) == SmtpReplyReader::Status::Reply)
            m_dialogue.unsolicited(reply);
        lost(QCoreApplication::translate("SmtpClient", "The server ended the connection."));
    }

    bool handle(const Request& request)
    {
        switch (request.kind) {
        case Request::Kind::Connect:
            connectSocket();
            report(Kind::Established);
            if (!m_implicitTls) {
                m_dialogue.greet(helloDomain());
                report(Kind::ServiceReady);
            }
            return true;
        case Request::Kind::StartSsl:
            m_tlsRequested = true;
            handshake();
            m_dialogue.greet(helloDomain());
            keepTlsSession();
            report(Kind::ServiceReady);
            return true;
        case Request::Kind::StartTls:
            m_tlsRequested = true;
            m_dialogue.startTls();
            // Anything after the 220 was written before the handshake and would be read as if it
            // had come through TLS (CVE-2011-0411 and its kin): end the connection instead.
            if (m_reader.bufferedBytes() > 0 || m_socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ))
                lost(QCoreApplication::translate("SmtpClient", "The server sent data before the TLS handshake."));
            handshake();
            m_dialogue.hello(helloDomain());
            keepTlsSession();
            report(Kind::ServiceReady);
            return true;
        case Request::Kind::Authenticate:
            // Once TLS has been asked for, nothing goes out without it.
            m_loggedIn = !(m_tlsRequested && !m_secure) &&
                         m_dialogue.authenticate(request.user, request.password, request.mechanism,
                                                 QByteArray::fromStdString(m_host), m_port);
            report(m_loggedIn ? Kind::AuthCompleted : Kind::AuthFailed);
            return true;
        case Request::Kind::Send:
            if (request.afterLogin && !m_loggedIn)
                return true; // the refused AUTH has been reported; this message was never asked for
            report(!(m_tlsRequested && !m_secure) &&
                           m_dialogue.send(*request.message, request.from, request.to, request.thenQuit)
                       ? Kind::Sent
                       : Kind::NotSent);
            return true;
        case Request::Kind::Reset:
            m_dialogue.reset();
            report(Kind::ResetDone);
            return true;
        case Request::Kind::Close:
            m_dialogue.quit();
            closeSocket(true);
            report(Kind::Terminated);
            return false;
        }
        return false;
    }

    // --- connection ---------------------------------------------------------------------------

    void connectSocket()
    {
        const auto deadline = Clock::now() + m_timeouts.connect;
        const QString where = QCoreApplication::translate("SmtpClient", "%1 port %2").arg(fromStd(m_host)).arg(m_port);
        if (m_port <= 0 || m_port > 65535)
            lost(QCoreApplication::translate("SmtpClient", "%1 is not a port number.").arg(m_port));
        std::vector<Poco::Net::IPAddress> addresses;
        Poco::Net::IPAddress literal;
        try {
            if (Poco::Net::IPAddress::tryParse(m_host, literal))
                addresses.push_back(literal);
            else
                addresses = Poco::Net::DNS::hostByName(m_host, 0).addresses();
        } catch (const Poco::Exception& e) {
            lost(QCoreApplication::translate("SmtpClient", "The server %1 cannot be found: %2")
                     .arg(fromStd(m_host), inOwnWords(e.displayText())));
        }
        QString lastError = QCoreApplication::translate("SmtpClient", "no address");
        bool anyTimedOut = false;
        for (const auto& address : addresses) {
            const auto left = deadline - Clock::now();
            if (left <= 0s) {
                anyTimedOut = true;
                break;
            }
            try {
                Poco::Net::StreamSocket socket(address.family());
                publish(socket.impl()->sockfd());
                socket.connect(Poco::Net::SocketAddress(address, static_cast<Poco::UInt16>(m_port)),
                               Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
                socket.setNoDelay(true);
                m_socket = socket;
                m_connected = true;
                return;
            } catch (const Poco::TimeoutException&) {
                anyTimedOut = true;
                lastError = QCoreApplication::translate("SmtpClient", "no answer");
            } catch (const Poco::Exception& e) {
                lastError = inOwnWords(e.displayText());
            }
            publish(-1);
        }
        if (anyTimedOut)
            timedOut(QCoreApplication::translate("SmtpClient", "Connecting to %1 took too long.").arg(where));
        lost(QCoreApplication::translate("SmtpClient", "Could not connect to %1: %2").arg(where, lastError));
    }

    void publish(int fd)
    {
        // If stop() has already run, it found no descriptor to shut down, so the shutdown is made
        // up for here.
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        if (m_stopping && fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }

    void closeSocket(bool graceful)
    {
        // Held across the close and the reset of m_fd, so stop() sees either an open descriptor or
        // -1. The one-second send timeout limits what close() may still send to a server that no
        // longer reads.
        std::lock_guard lock(m_mutex);
        if (!m_connected && m_fd < 0)
            return;
        // Without a graceful end there is nothing more to say to the server, not even TLS's
        // close_notify.
        if (!graceful && m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        try {
            m_socket.setSendTimeout(Poco::Timespan(1, 0));
            m_socket.close();
        } catch (const Poco::Exception&) {
        }
        m_fd = -1;
        m_connected = false;
    }

    /// TLS over the connected socket, finished and its certificate checked against the host
    /// before it returns: only then may a byte of AUTH or MAIL go through it.
    void handshake()
    {
        initializeTls();
        const Poco::Net::Context::Ptr context = clientContext(m_caFile);
        const QString host = fromStd(m_host);
        const auto deadline = Clock::now() + m_timeouts.tlsHandshake;
        t_verificationError.clear();
        // Only a session kept from a connection that passed every check below is offered, and only
        // to the same name and port for the same account. A server that declines it gets a full
        // handshake, checked as any other.
        const Poco::Net::Session::Ptr offered =
            m_sessionKey.empty() ? Poco::Net::Session::Ptr() : TlsSessions::instance().find(m_sessionKey);
        Poco::Net::SecureStreamSocket secure;
        try {
            // Non-blocking, attach() only sets TLS up; the loop below drives the handshake against
            // one deadline. A blocking attach() gives up silently after one receive timeout and
            // leaves the rest of the handshake, without the host check, to the first write.
            m_socket.setBlocking(false);
            secure = offered ? Poco::Net::SecureStreamSocket::attach(m_socket, m_host, context, offered)
                             : Poco::Net::SecureStreamSocket::attach(m_socket, m_host, context);
            for (;;) {
                const int rc = secure.completeHandshake();
                if (rc == 1)
                    break;
                if (rc == 0)
                    lost(QCoreApplication::translate("SmtpClient", "%1 closed the connection during the TLS handshake.")
                             .arg(host));
                const auto left = deadline - Clock::now();
                if (left <= 0s)
                    timedOut(QCoreApplication::translate("SmtpClient", "The TLS handshake with %1 took too long.")
                                 .arg(host));
                pollfd fd{
                    secure.impl()->sockfd(),
                    static_cast<short>(rc == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE ? POLLOUT : POLLIN), 0};
                ::poll(&fd, 1, static_cast<int>(std::max<qint64>(1, milliseconds(left))));
            }
            m_socket.setBlocking(true);
            secure.setBlocking(true);
        } catch (const SmtpFailure&) {
            forgetTlsSession();
            throw;
        } catch (const Poco::Exception& e) {
            forgetTlsSession();
            // OpenSSL's reason for refusing the certificate says more than POCO's exception.
            QString reason = inOwnWords(t_verificationError.empty() ? e.displayText() : t_verificationError);
            if (!t_verificationError.empty() && reason == fromStd(t_verificationError))
                reason = QCoreApplication::translate("SmtpClient", "certificate: %1").arg(reason);
            lost(QCoreApplication::translate("SmtpClient", "The TLS handshake with %1 failed: %2").arg(host, reason));
        }
        m_socket = secure;
        m_tls.emplace(secure);
        // A resumed session carries the certificate of the connection it was kept from; the checks
        // below hold it to this host all the same.
        m_resumed = offered && secure.sessionWasReused();
        if (!secure.havePeerCertificate()) {
            forgetTlsSession();
            lost(QCoreApplication::translate("SmtpClient", "%1 presented no certificate.").arg(host));
        }
        if (!certificateNamesHost(secure.peerCertificate(), m_host)) {
            forgetTlsSession();
            lost(QCoreApplication::translate("SmtpClient", "The certificate of %1 does not name that host.").arg(host));
        }
        m_secure = true;
    }

    /// Called after the first reply inside TLS: a TLS 1.3 server sends its session tickets after the
    /// handshake, so only now does the session hold one worth offering next time.
    void keepTlsSession()
    {
        if (m_sessionKey.empty() || !m_secure || !m_tls)
            return;
        try {
            const Poco::Net::Session::Ptr session = m_tls->currentSession();
            if (session && SSL_SESSION_is_resumable(session->sslSession()) == 1)
                TlsSessions::instance().keep(m_sessionKey, session);
        } catch (const Poco::Exception&) {
        }
    }

    void forgetTlsSession()
    {
        if (!m_sessionKey.empty())
            TlsSessions::instance().forget(m_sessionKey);
    }

    // --- replies and commands -----------------------------------------------------------------

    SmtpReply readReply(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        SmtpReply reply;
        for (;;) {
            switch (m_reader.take(reply)) {
            case SmtpReplyReader::Status::Reply:
                return reply;
            case SmtpReplyReader::Status::Malformed:
                lost(QCoreApplication::translate("SmtpClient", "The server's reply could not be understood."));
            case SmtpReplyReader::Status::Incomplete:
                break;
            }
            const auto left = deadline - Clock::now();
            if (left <= 0s)
                timedOut(QCoreApplication::translate("SmtpClient", "The server did not answer within %1 seconds.")
                             .arg(timeout.count() / 1000.0));
            m_socket.setReceiveTimeout(Poco::Timespan(
                std::max<qint64>(1, std::chrono::duration_cast<std::chrono::microseconds>(left).count())));
            char buffer[16384];
            int n = 0;
            try {
                n = m_socket.receiveBytes(buffer, sizeof buffer);
            } catch (const Poco::TimeoutException&) {
                continue; // the loop checks the deadline
            } catch (const Poco::Exception& e) {
                lost(QCoreApplication::translate("SmtpClient", "The connection broke: %1")
                         .arg(inOwnWords(e.displayText())));
            }
            if (n <= 0)
                lost(QCoreApplication::translate("SmtpClient", "The server closed the connection."));
            m_reader.append(buffer, n);
        }
    }

    void write(const QByteArray& bytes, std::chrono::milliseconds timeout)
    {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            m_socket.setSendTimeout(Poco::Timespan(milliseconds(timeout) * 1000));
            int n = 0;
            try {
                n = m_socket.sendBytes(p, static_cast<int>(std::min(left, WriteChunk)));
            } catch (const Poco::TimeoutException&) {
                timedOut(QCoreApplication::translate("SmtpClient", "The server stopped taking data."));
            } catch (const Poco::Exception& e) {
                lost(QCoreApplication::translate("SmtpClient", "The connection broke: %1")
                         .arg(inOwnWords(e.displayText())));
            }
            if (n <= 0)
                lost(QCoreApplication::translate("SmtpClient", "The connection broke while sending."));
            p += n;
            left -= n;
        }
    }

    /// Whether the server has sent bytes nobody has read, or closed the connection; a TLS record
    /// without application data (a session ticket, say) is no input.
    bool hasInput()
    {
        if (m_reader.bufferedBytes() > 0)
            return true;
        if (!m_socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ))
            return false;
        char buffer[4096];
        m_socket.setReceiveTimeout(Poco::Timespan(0, 1000));
        try {
            const int n = m_socket.receiveBytes(buffer, sizeof buffer);
            if (n <= 0)
                return true;
            m_reader.append(buffer, n);
        } catch (const Poco::TimeoutException&) {
            return false;
        } catch (const Poco::Exception&) {
            return true;
        }
        return true;
    }

    // --- SMTP steps: SmtpDialogue ----------------------------------------------------------------

    QByteArray helloDomain() const
    {
        // RFC 5321 4.1.4: an address literal when the client has no name of its own worth giving.
        const Poco::Net::IPAddress local = m_socket.address().host();
        const QByteArray address = QByteArray::fromStdString(local.toString());
        return helloName(machineDomainName(), local.family() == Poco::Net::IPAddress::IPv6
                                                  ? QByteArray("[IPv6:" + address + ']')
                                                  : QByteArray('[' + address + ']'));
    }

    // --- reporting ----------------------------------------------------------------------------

    void report(Kind kind, const QString& error = {})
    {
        // After the last outcome the loop only returns: the next client may have this thread.
        if (kind == Kind::Lost || kind == Kind::TimedOut || kind == Kind::Terminated)
            WorkerThreads::instance().finishing();
        const QString stepError = m_dialogue.takeError();
        // Outside a message's own step the dialogue's answer is still the previous message's.
        const bool mailAnswered = m_sending && m_dialogue.mailAnswered();
        Outcome outcome{kind,
                        m_secure,
                        m_resumed,
                        mailAnswered,
                        m_dialogue.mechanisms(),
                        m_dialogue.lastReply(),
                        error.isEmpty() ? stepError : error,
                        m_dialogue.takeTranscript(),
                        std::exchange(m_systemTexts, {})};
        Outbox& outbox = *m_client->m_outbox;
        {
            const std::lock_guard lock(outbox.mutex);
            outbox.outcomes.push_back(std::move(outcome));
        }
        QMetaObject::invokeMethod(m_client, "deliverNext", Qt::QueuedConnection);
    }

    /// The system's text in Vemko's words when they know it; the original then goes to the log
    /// with the outcome, since it is what a search for the fault finds.
    QString inOwnWords(const std::string& text)
    {
        const QString original = fromStd(text);
        const QString words = systemErrorInOwnWords(original);
        if (words.isEmpty())
            return original;
        if (!m_systemTexts.contains(original))
            m_systemTexts.append(original);
        return words;
    }

    void fail(Kind kind, const QString& reason)
    {
        // Closed first, so the connection is already gone when the receiver hears of the failure.
        closeSocket(false);
        report(kind, reason);
    }

    SmtpClient* const m_client;
    const std::string m_host;
    const int m_port;
    const bool m_implicitTls;
    const QString m_caFile;
    const std::string m_sessionKey; ///< where this connection's TLS session is kept; empty: nowhere
    const SmtpTimeouts m_timeouts;
    const int m_wakeFd;

    std::mutex m_mutex; // guards the three below
    std::deque<Request> m_queue;
    bool m_stopping = false;
    int m_fd = -1; // the socket's descriptor, for stop() to shut down

    // Worker thread only.
    Poco::Net::StreamSocket m_socket;
    /// m_socket once TLS is up (a default SecureStreamSocket would make POCO's default context).
    std::optional<Poco::Net::SecureStreamSocket> m_tls;
    bool m_connected = false;
    bool m_loggedIn = false; ///< AUTH succeeded
    bool m_secure = false;
    bool m_resumed = false;
    bool m_tlsRequested = false;
    bool m_sending = false; ///< the step under way is a message's
    SmtpReplyReader m_reader;
    SmtpDialogue m_dialogue;
    QStringList m_systemTexts; ///< replaced by inOwnWords since the last outcome

    const std::shared_ptr<Ending> m_ending = std::make_shared<Ending>();
};

// --- SmtpClient -------------------------------------------------------------------------------

SmtpClient::SmtpClient(const QString& host, int port, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
    , m_implicitTls(port == ImplicitTlsPort)
    , m_timeouts(processDefaultTimeouts())
    , m_outbox(std::make_shared<Outbox>())
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SmtpClient::deadlinePassed);
}

SmtpClient::~SmtpClient()
{
    // The worker joins here, before QObject's destructor drops the outcomes it posted.
    m_worker.reset();
}

void SmtpClient::setTrustedCertificatesFile(const QString& pemPath)
{
    m_trustedCertificatesFile = pemPath;
}

void SmtpClient::setTimeouts(const SmtpTimeouts& timeouts)
{
    // The worker copies the limits when connecting starts. After that a change here affects only
    // exchangePerMebibyte, which sendMessage() reads from this member.
    m_timeouts = timeouts;
}

void SmtpClient::setDefaultTimeouts(const SmtpTimeouts& timeouts)
{
    processDefaultTimeouts() = timeouts;
}

SmtpTimeouts SmtpClient::defaultTimeouts()
{
    return processDefaultTimeouts();
}

void SmtpClient::setImplicitTls(bool on)
{
    // To be set before connecting: the worker keeps its own copy, while deliver() and isSSL() read
    // this one, and both sides must agree on who starts TLS.
    m_implicitTls = on;
}

void SmtpClient::setState(State state)
{
    if (state == m_state)
        return;
    qCDebug(lcSmtp) << this << m_state << "->" << state;
    m_state = state;
}

void SmtpClient::connectInBackgroundAndNotify()
{
    if (m_state != State::Unconnected) {
        qCWarning(lcSmtp) << "connectInBackgroundAndNotify called twice";
        return;
    }
    setState(State::Connecting);
    m_deadline.start(m_timeouts.exchange);
    m_worker = std::make_unique<Worker>(this, m_host, m_port, m_implicitTls, m_trustedCertificatesFile,
                                        m_tlsSessionScope, m_timeouts);
    m_worker->post({.kind = Worker::Request::Kind::Connect});
}

std::optional<QByteArray> SmtpClient::lastResponse() const
{
    return m_lastReply ? std::optional<QByteArray>(m_lastReply->toBytes()) : std::nullopt;
}

std::optional<int> SmtpClient::lastReplyCode() const
{
    return m_lastReply ? std::optional<int>(m_lastReply->code) : std::nullopt;
}

QString SmtpClient::lastReplyText() const
{
    return m_lastReply ? m_lastReply->displayText() : QString();
}

bool SmtpClient::messageDataSent() const
{
    return m_worker && m_worker->messageDataSent();
}

bool SmtpClient::isSSL() const
{
    return m_secure || (m_implicitTls && m_state != State::Unconnected && m_state != State::Connecting);
}

void SmtpClient::startSSL()
{
    if (m_state != State::Connected || m_sslStarted) {
        qCWarning(lcSmtp) << "startSSL ignored in state" << m_state;
        return;
    }
    m_sslStarted = true;
    setState(State::Busy);
    m_worker->post({.kind = Worker::Request::Kind::StartSsl});
}

void SmtpClient::startTLS()
{
    if (m_state != State::Ready || m_secure) {
        qCWarning(lcSmtp) << "startTLS ignored in state" << m_state;
        return;
    }
    setState(State::Busy);
    m_worker->post({.kind = Worker::Request::Kind::StartTls});
}

void SmtpClient::authenticate(const QString& user, const QString& password, const QString& mechanism)
{
    if (m_state != State::Ready) {
        qCWarning(lcSmtp) << "authenticate ignored in state" << m_state;
        return;
    }
    setState(State::Busy);
    m_worker->post({.kind = Worker::Request::Kind::Authenticate,
                    .user = user.toUtf8(),
                    .password = password.toUtf8(),
                    .mechanism = mechanism.toLatin1()});
}

void SmtpClient::sendMessage(const QByteArray& rfc5322Bytes, const QString& from, const QString& to)
{
    sendMessage(messageFromBytes(rfc5322Bytes), from, to);
}

void SmtpClient::sendMessage(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                             Then then)
{
    if (m_state != State::Ready && !m_resetting) {
        qCWarning(lcSmtp) << "sendMessage ignored in state" << m_state;
        return;
    }
    m_resetting = false;
    setState(State::Busy);
    extendDeadlineFor(*message);
    postSend(std::move(message), from, to, then);
}

bool SmtpClient::sendWhenReady(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                               Then then)
{
    if (m_state != State::Connecting || m_implicitTls || m_sendQueued)
        return false;
    m_sendQueued = true;
    extendDeadlineFor(*message);
    // Queued behind the connection: a connection that fails ends the worker before it is read.
    postSend(std::move(message), from, to, then);
    return true;
}

bool SmtpClient::signInAndSendWhenReady(const QString& user, const QString& password, const QString& mechanism,
                                        std::shared_ptr<OutgoingMessage> message, const QString& from,
                                        const QStringList& to, Then then)
{
    if (m_state != State::Connecting || m_implicitTls || m_sendQueued)
        return false;
    // Each step waits on the worker for the one before: a connection or a handshake that fails
    // ends the worker before the next one is read.
    m_tlsQueued = m_authQueued = m_sendQueued = true;
    m_worker->post({.kind = Worker::Request::Kind::StartTls});
    m_worker->post({.kind = Worker::Request::Kind::Authenticate,
                    .user = user.toUtf8(),
                    .password = password.toUtf8(),
                    .mechanism = mechanism.toLatin1()});
    extendDeadlineFor(*message);
    postSend(std::move(message), from, to, then, true);
    return true;
}

void SmtpClient::postSend(std::shared_ptr<OutgoingMessage> message, const QString& from, const QStringList& to,
                          Then then, bool afterLogin)
{
    const bool closing = then == Then::Close;
    QByteArrayList recipients;
    for (const QString& address : to)
        recipients.append(address.toUtf8());
    m_worker->post({.kind = Worker::Request::Kind::Send,
                    .message = std::move(message),
                    .from = from.toUtf8(),
                    .to = recipients,
                    .thenQuit = closing,
                    .afterLogin = afterLogin});
    if (closing)
        close();
}

void SmtpClient::extendDeadlineFor(const OutgoingMessage& message)
{
    const auto extra = m_timeouts.exchangePerMebibyte * (message.sizeHint() / (1 << 20));
    if (extra.count() > 0)
        m_deadline.start(std::chrono::milliseconds(m_deadline.remainingTime()) + extra);
}

void SmtpClient::reset()
{
    if (m_state != State::Ready) {
        qCWarning(lcSmtp) << "reset ignored in state" << m_state;
        return;
    }
    setState(State::Busy);
    m_resetting = true;
    m_lastReply.reset();
    m_errorString.clear();
    m_mailAnswered = false;
    m_deadline.start(m_timeouts.exchange);
    m_worker->post({.kind = Worker::Request::Kind::Reset});
}

void SmtpClient::closeAndWait(std::chrono::milliseconds limit)
{
    if (m_state == State::Ended || !m_worker) {
        setState(State::Ended);
        return;
    }
    // After a reset a QUIT may follow at once: RSET is answered first. A client in the middle of
    // a step has nothing to say to the server that would end it sooner.
    const bool quitting = m_state == State::Ready || m_resetting;
    if (quitting)
        m_worker->post({.kind = Worker::Request::Kind::Close});
    const bool ending = quitting || m_state == State::Closing;
    setState(State::Ended);
    m_deadline.stop();
    m_worker->finish(ending ? limit : std::chrono::milliseconds(0));
}

void SmtpClient::joinWorkerThreads()
{
    WorkerThreads::instance().joinIdle();
}

void SmtpClient::forgetTlsSessions()
{
    TlsSessions::instance().clear();
}

void SmtpClient::close()
{
    switch (m_state) {
    case State::Closing:
    case State::Ended:
        return;
    case State::Unconnected:
        setState(State::Ended);
        QMetaObject::invokeMethod(this, &SmtpClient::connectionTerminated, Qt::QueuedConnection);
        return;
    default:
        setState(State::Closing);
        m_resetting = false;
        m_worker->post({.kind = Worker::Request::Kind::Close});
    }
}

void SmtpClient::deliverNext()
{
    std::optional<Outcome> outcome;
    {
        const std::lock_guard lock(m_outbox->mutex);
        if (m_outbox->outcomes.empty())
            return;
        outcome = std::move(m_outbox->outcomes.front());
        m_outbox->outcomes.pop_front();
    }
    deliver(*outcome);
}

void SmtpClient::deliver(const Outcome& outcome)
{
    if (m_state == State::Ended)
        return;
    m_secure = outcome.secure;
    m_tlsResumed = outcome.resumed;
    m_mailAnswered = outcome.mailAnswered;
    m_mechanisms = outcome.mechanisms;
    m_lastReply = outcome.lastReply;
    if (!outcome.error.isEmpty())
        m_errorString = outcome.error;
    for (const QString& text : outcome.systemTexts)
        logStatusLine(tr("(The system said: %1)").arg(singleLine(text)));
    for (const QByteArray& line : outcome.transcript)
        qCDebug(lcSmtp).noquote() << line;
    m_transcript += outcome.transcript;
    if (m_transcript.size() > MaxTranscriptLines)
        m_transcript.remove(0, m_transcript.size() - MaxTranscriptLines);

    // Every notification is the last thing done here: its receiver may delete the client.
    const auto settle = [this](State next) { setState(m_state == State::Closing ? State::Closing : next); };
    switch (outcome.kind) {
    case Outcome::Kind::Established: {
        settle(m_implicitTls ? State::Connected : State::Busy);
        QPointer<SmtpClient> self(this);
        Q_EMIT connectionEstablished();
        // Port 465 speaks TLS or nothing, whatever the receiver did about it.
        if (self && m_state == State::Connected && !m_sslStarted)
            startSSL();
        return;
    }
    case Outcome::Kind::ServiceReady: {
        // A step asked for ahead (sendWhenReady, signInAndSendWhenReady) is on its way already.
        bool ahead = m_tlsQueued && !outcome.secure;
        if (!ahead) {
            m_tlsQueued = false;
            ahead = m_authQueued || std::exchange(m_sendQueued, false);
        }
        settle(ahead ? State::Busy : State::Ready);
        Q_EMIT serviceInitialized();
        return;
    }
    case Outcome::Kind::AuthCompleted:
        m_authQueued = false;
        settle(std::exchange(m_sendQueued, false) ? State::Busy : State::Ready);
        Q_EMIT authenticationCompleted();
        return;
    case Outcome::Kind::AuthFailed:
        m_authQueued = m_sendQueued = false;
        settle(State::Ready);
        Q_EMIT authenticationFailed();
        return;
    case Outcome::Kind::Sent:
        settle(State::Ready);
        Q_EMIT messageSent();
        return;
    case Outcome::Kind::NotSent:
        settle(State::Ready);
        Q_EMIT messageNotSent();
        return;
    case Outcome::Kind::ResetDone:
        // Unless the next message is on its way already.
        if (m_resetting) {
            m_resetting = false;
            settle(State::Ready);
        }
        return;
    case Outcome::Kind::Lost:
        end();
        Q_EMIT connectionLost();
        return;
    case Outcome::Kind::TimedOut:
        end();
        Q_EMIT connectionTimedOut();
        return;
    case Outcome::Kind::Terminated:
        end();
        Q_EMIT connectionTerminated();
        return;
    }
}

void SmtpClient::deadlinePassed()
{
    if (m_state == State::Ended)
        return;
    m_errorString = tr("The exchange with %1 took longer than allowed.").arg(m_host);
    // Sets Ended first, so whatever the interrupted step still reports is ignored and this timeout
    // remains the last signal.
    end();
    Q_EMIT connectionTimedOut();
}

void SmtpClient::end()
{
    setState(State::Ended);
    m_deadline.stop();
    // Stopped but not destroyed: destroying it would block here in join(), and messageDataSent()
    // still reads the worker after the exchange has ended.
    if (m_worker)
        m_worker->stop();
}

QByteArray helloName(const QString& fullyQualifiedName, const QByteArray& addressLiteral)
{
    const QString name = fullyQualifiedName.trimmed().toLower();
    if (!name.contains(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')) ||
        name.startsWith(QLatin1String("localhost")))
        return addressLiteral;
    if (const std::optional<QString> ascii = asciiHostName(name))
        return ascii->toLatin1();
    return addressLiteral;
}

QString machineDomainName()
{
    // The resolver may be slow to answer; the name does not change while Vemko runs.
    static const QString name = [] {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0)
            return QString();
        const QString hostName = QString::fromLocal8Bit(host);
        if (hostName.contains(QLatin1Char('.')))
            return hostName;
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
            return QString();
        const QString canonical = found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
        freeaddrinfo(found);
        return canonical.contains(QLatin1Char('.')) ? canonical : QString();
    }();
    return name;
}
