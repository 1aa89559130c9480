#include "PageLoader.h"

#include "FixedString.h"
#include "GrowableText.h"
#include "HtmlRelinker.h"
#include "LocalizedStrings.h"
#include "UrlResolution.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

/// The localized text for the key with its one "%@" placeholder filled.
QString withPlaceholder(const char* key, const QString& value)
{
    return fillPlaceholders(localizedString(key), {value});
}

std::optional<QString> decodeStrictly(QStringDecoder& decoder, const QByteArray& bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodePage(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    if (auto text = decodeStrictly(utf8, bytes))
        return text;
    QStringDecoder macRoman("macintosh");
    return decodeStrictly(macRoman, bytes);
}

} // namespace

PageLoader::PageLoader(StatusCallback statusMsg, QObject* parent)
    : QObject(parent)
    , m_statusMsg(std::move(statusMsg))
    , m_network(new QNetworkAccessManager(this))
{
}

PageLoader::~PageLoader() = default;

std::optional<QString> PageLoader::getWebPageOrFile(const QString& fieldText)
{
    if (m_loading || fieldText.isEmpty())
        return std::nullopt;
    const QString address = fieldText.toLower();
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")))
        return std::nullopt;

    m_statusMsg(withPlaceholder(QT_TRANSLATE_NOOP("LocalizedStrings", "Downloading \"%@\""), address));
    const std::optional<QString> page = downloadPage(address);
    if (!page) {
        m_statusMsg(withPlaceholder(QT_TRANSLATE_NOOP("LocalizedStrings", "Could not download \"%@\""), address));
        return std::nullopt;
    }
    m_statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Relinking web page...")));
    // Relinked against the address as typed when Send was pressed, not lowercased: a field edited
    // while the fetch ran must not change the directory the references resolve against.
    std::optional<CleanedPage> prepared = preparePage(fieldText, *page);
    if (!prepared)
        return std::nullopt;
    return std::move(prepared->html);
}

std::optional<QString> PageLoader::downloadPage(const QString& address)
{
    if (m_loading)
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    setLoading(true);
    QNetworkReply* reply = m_network->get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        timer.start(m_timeout);
        // Like a blocking fetch, the window takes no input meanwhile; clicks wait until after.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();

    std::optional<QString> page;
    if (reply->error() == QNetworkReply::NoError)
        page = decodePage(reply->readAll());
    reply->deleteLater();
    setLoading(false);
    return page;
}

void PageLoader::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

std::optional<QString> relinkDownloadedPage(const QString& typedAddress, const QString& page)
{
    QByteArray bytes = page.toUtf8();
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    GrowableText text;
    text.assign(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));

    const QByteArray address = typedAddress.toUtf8();
    if (const auto base =
            baseAddressForRelinking(std::string_view(address.constData(), static_cast<std::size_t>(address.size())))) {
        FixedString pageAddress;
        pageAddress.assign(*base);
        relinkPage(pageAddress, text);
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QByteArray relinked(text.text(), text.length());
    return decodeStrictly(utf8, relinked);
}

std::optional<CleanedPage> preparePage(const QString& typedAddress, const QString& page)
{
    const std::optional<QString> relinked = relinkDownloadedPage(typedAddress, page);
    if (!relinked)
        return std::nullopt;
    return cleanPage(*relinked);
}
