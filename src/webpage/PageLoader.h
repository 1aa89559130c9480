#pragma once

#include "PageCleaner.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

/// Fetches the page named in the page-address field once per Send and relinks it, reporting each
/// step on the status line. The fetch is waited for in a local event loop that takes no user
/// input, with a time limit, so a run starts only once the page is there or has failed.
class PageLoader : public QObject
{
    Q_OBJECT

public:
    using StatusCallback = std::function<void(const QString&)>;

    explicit PageLoader(StatusCallback statusMsg, QObject* parent = nullptr);
    ~PageLoader() override;

    /// The relinked and cleaned page (see `preparePage`) named by the field's text, or none: for an empty field or one
    /// that does not begin with "http://" or "https://" (letter case ignored, nothing reported), for a failed fetch,
    /// and for a relinked page that is not valid UTF-8. A call made while a fetch is under way answers none at once.
    std::optional<QString> getWebPageOrFile(const QString& fieldText);

    /// The resource at the address, decoded as UTF-8, else as Mac OS Roman; none when the
    /// address is no valid URL, the fetch fails or runs out of time, or the server answers with
    /// an error status.
    std::optional<QString> downloadPage(const QString& address);

    bool isLoading() const { return m_loading; }

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void loadingChanged(bool loading);

private:
    void setLoading(bool loading);

    StatusCallback m_statusMsg;
    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(60)};
    bool m_loading = false;
};

/// The downloaded page relinked against the page address as typed (see
/// `baseAddressForRelinking` for addresses longer than 255 bytes). The page ends at its first
/// NUL; none when the relinked bytes are not valid UTF-8.
std::optional<QString> relinkDownloadedPage(const QString& typedAddress, const QString& page);

/// The downloaded page as it goes out: relinked as `relinkDownloadedPage` does, then cleaned of
/// active content by `cleanPage`. None when relinking gives none.
std::optional<CleanedPage> preparePage(const QString& typedAddress, const QString& page);
