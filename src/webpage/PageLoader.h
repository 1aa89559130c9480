#pragma once

#include "AddressScope.h"
#include "PageCleaner.h"
#include "PageOutcome.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// Fetches the page named in the page-address field, once per Send, and relinks it, reporting each
/// step on the status line. Nothing blocks: fetch() returns at once and finished() brings the
/// answer from the event loop. The fetch stays within limits:
///
/// | Limit       | Default | Past it                                                           |
/// |-------------|---------|-------------------------------------------------------------------|
/// | size        | 10 MB   | a larger Content-Length is refused before reading; a body that     |
/// |             |         | streams past the limit is cut off there                            |
/// | deadline    | 60 s    | the whole fetch, redirects included                                |
/// | redirects   | 10      | each one is checked before it is followed (`redirectProblem`), and |
/// |             |         | from a public address never into a private or local one            |
class PageLoader : public QObject
{
    Q_OBJECT

public:
    using StatusCallback = std::function<void(const QString&)>;
    using ScopeOf = std::function<AddressScope(const QHostAddress&)>;

    static constexpr int kMaxRedirects = 10;
    static constexpr qint64 kDefaultSizeLimit = 10LL * 1024 * 1024;

    explicit PageLoader(StatusCallback statusMsg, QObject* parent = nullptr);
    ~PageLoader() override;

    /// Whether the field names a page to fetch: it begins with "http://" or "https://", letter case
    /// ignored.
    static bool namesWebPage(const QString& fieldText);

    /// Starts fetching the page the field names. finished() answers once, always from the event
    /// loop: NoPage for a field that names none (nothing reported), the relinked page, or the reason
    /// of a failure. A fetch under way is cancelled first.
    void fetch(const QString& fieldText);
    /// Ends the fetch under way; its finished() never comes.
    void cancel();
    bool isLoading() const { return m_loading; }

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    qint64 sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    /// How addresses are judged when a redirect is checked; `addressScope` unless a test says
    /// otherwise.
    void setScopeOf(ScopeOf scopeOf) { m_scopeOf = std::move(scopeOf); }

Q_SIGNALS:
    void finished(const PageOutcome& outcome);
    void loadingChanged(bool loading);

private:
    /// Where one fetch stands; the steps below move it on, and finish() ends it.
    enum class Step
    {
        Idle,
        ResolvingTyped,   ///< the typed host's addresses: may redirects lead inside?
        Requesting,       ///< a request is under way
        CheckingRedirect, ///< the redirect target's addresses are being looked up
    };

    void resolveTyped();
    /// Whether the host lies inside a private or local network: a literal address at once, a name
    /// by every address it resolves to (a name that resolves to none fails the fetch).
    void judgeHost(const QString& host, Step step, std::function<void(bool inside)> then);
    void request(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    void followRedirect(const QUrl& target);
    void finish(const PageOutcome& outcome);
    void finishLater(const PageOutcome& outcome);
    /// The downloaded bytes as the page to send, or why they cannot be.
    PageOutcome pageFrom(const QByteArray& bytes) const;
    bool isInternal(const QHostAddress& address) const;
    void dropReply();
    void setLoading(bool loading);

    StatusCallback m_statusMsg;
    QNetworkAccessManager* m_network;
    QTimer* m_deadline;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(60)};
    qint64 m_sizeLimit = kDefaultSizeLimit;
    ScopeOf m_scopeOf;
    bool m_loading = false;

    // The fetch under way.
    Step m_step = Step::Idle;
    quint64 m_fetchId = 0; ///< a new number for each fetch: late answers of an older one are ignored
    int m_lookupId = -1;
    QString m_typed;            ///< the field as typed at Send: the page is relinked against it
    QUrl m_url;                 ///< the address now being fetched
    bool m_typedInside = false; ///< the typed host is itself private or local: its redirects may stay there
    int m_redirects = 0;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
};

/// Why the redirect from `from` to `to` may not be followed; none when it may, as far as the two
/// addresses tell (the target's host is checked apart). Only http and https, never from https
/// to http.
std::optional<QString> redirectProblem(const QUrl& from, const QUrl& to);

/// The downloaded page relinked against the page address as typed (see
/// `baseAddressForRelinking` for addresses longer than 255 bytes). The page ends at its first
/// NUL; none when the relinked bytes are not valid UTF-8.
std::optional<QString> relinkDownloadedPage(const QString& typedAddress, const QString& page);

/// The downloaded page as it goes out: relinked as `relinkDownloadedPage` does, then cleaned of
/// active content by `cleanPage`. None when relinking gives none.
std::optional<CleanedPage> preparePage(const QString& typedAddress, const QString& page);
