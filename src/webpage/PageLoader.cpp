#include "PageLoader.h"

#include "FixedString.h"
#include "GrowableText.h"
#include "HtmlRelinker.h"
#include "LocalizedStrings.h"
#include "SingleLine.h"
#include "UrlResolution.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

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

QString sizeText(qint64 bytes)
{
    // 1024-based, as the attachments' sizes are shown.
    return QLocale().formattedDataSize(bytes, bytes < 10LL * 1024 * 1024 ? 1 : 0, QLocale::DataSizeTraditionalFormat);
}

bool isRedirect(int status)
{
    return status >= 300 && status < 400;
}

QString insideReason(const QString& host)
{
    return QCoreApplication::translate("PageLoader",
                                       "it redirects to %1, inside a private or local network, which a page from a "
                                       "public address may not lead to")
        .arg(singleLine(host));
}

QString notFoundReason(const QString& host)
{
    return QCoreApplication::translate("PageLoader", "%1 cannot be found").arg(singleLine(host));
}

} // namespace

PageLoader::PageLoader(StatusCallback statusMsg, QObject* parent)
    : QObject(parent)
    , m_statusMsg(std::move(statusMsg))
    , m_network(new QNetworkAccessManager(this))
    , m_deadline(new QTimer(this))
    , m_scopeOf(addressScope)
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        const auto seconds = int((m_timeout.count() + 999) / 1000);
        finish(PageOutcome::failed(tr("no answer within %n s", nullptr, seconds)));
    });
}

PageLoader::~PageLoader()
{
    cancel();
}

bool PageLoader::namesWebPage(const QString& fieldText)
{
    return fieldText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           fieldText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void PageLoader::fetch(const QString& fieldText)
{
    cancel();
    if (!namesWebPage(fieldText)) {
        finishLater(PageOutcome::none());
        return;
    }
    // Relinked later against the text as typed at Send, not lowercased: a field edited while the
    // fetch runs must not change the directory the references resolve against.
    m_typed = fieldText;
    const QString address = fieldText.toLower();
    m_statusMsg(withPlaceholder(QT_TRANSLATE_NOOP("LocalizedStrings", "Downloading \"%@\""), address));
    setLoading(true);
    m_deadline->start(m_timeout);
    m_url = QUrl(address, QUrl::StrictMode);
    m_redirects = 0;
    m_typedInside = false;
    if (!m_url.isValid() || m_url.host().isEmpty()) {
        finishLater(PageOutcome::failed(tr("%1 is not a valid web address").arg(singleLine(address))));
        return;
    }
    resolveTyped();
}

void PageLoader::resolveTyped()
{
    // A page the user fetches from their own network may redirect within it; one from outside may not.
    judgeHost(m_url.host(), Step::ResolvingTyped, [this](bool inside) {
        m_typedInside = inside;
        request(m_url);
    });
}

void PageLoader::judgeHost(const QString& host, Step step, std::function<void(bool inside)> then)
{
    if (const QHostAddress literal(host); !literal.isNull()) {
        then(isInternal(literal));
        return;
    }
    // A name is judged by every address it has: one inside is enough to count it inside.
    m_step = step;
    const quint64 fetchId = m_fetchId;
    m_lookupId = QHostInfo::lookupHost(host, this, [this, fetchId, host, then](const QHostInfo& info) {
        if (fetchId != m_fetchId)
            return;
        m_lookupId = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            finish(PageOutcome::failed(notFoundReason(host)));
            return;
        }
        const QList<QHostAddress> addresses = info.addresses();
        then(std::any_of(addresses.cbegin(), addresses.cend(),
                         [this](const QHostAddress& address) { return isInternal(address); }));
    });
}

void PageLoader::request(const QUrl& url)
{
    m_step = Step::Requesting;
    m_url = url;
    m_body.clear();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Every redirect comes back here to be checked before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    // The network thread pauses when this much waits unread, so memory stays bounded however fast
    // the server sends.
    m_reply->setReadBufferSize(256 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageLoader::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageLoader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PageLoader::onReplyFinished);
}

void PageLoader::onMetaData()
{
    if (isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_sizeLimit)
        finish(PageOutcome::failed(
            tr("the page is %1, more than the limit of %2").arg(sizeText(length.toLongLong()), sizeText(m_sizeLimit))));
}

void PageLoader::onReadyRead()
{
    m_body += m_reply->read(m_sizeLimit + 1 - m_body.size());
    if (m_body.size() > m_sizeLimit)
        finish(PageOutcome::failed(tr("the page is larger than the limit of %1").arg(sizeText(m_sizeLimit))));
}

void PageLoader::onReplyFinished()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (isRedirect(status) && target.isValid()) {
        const QUrl next = m_reply->url().resolved(target.toUrl());
        dropReply();
        followRedirect(next);
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError || isRedirect(status)) {
        const QString reason =
            status >= 300 ? tr("the server answered %1 %2")
                                .arg(status)
                                .arg(singleLine(QString::fromUtf8(
                                    m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())))
                          : singleLine(m_reply->errorString());
        finish(PageOutcome::failed(reason.trimmed()));
        return;
    }
    onReadyRead();
    if (m_step == Step::Requesting)
        finish(pageFrom(m_body));
}

void PageLoader::followRedirect(const QUrl& target)
{
    if (++m_redirects > kMaxRedirects) {
        finish(PageOutcome::failed(tr("it redirects more than %n times", nullptr, kMaxRedirects)));
        return;
    }
    if (const std::optional<QString> problem = redirectProblem(m_url, target)) {
        finish(PageOutcome::failed(*problem));
        return;
    }
    if (m_typedInside) {
        request(target);
        return;
    }
    judgeHost(target.host(), Step::CheckingRedirect, [this, target](bool inside) {
        if (inside)
            finish(PageOutcome::failed(insideReason(target.host())));
        else
            request(target);
    });
}

PageOutcome PageLoader::pageFrom(const QByteArray& bytes) const
{
    const std::optional<QString> page = decodePage(bytes);
    if (!page)
        return PageOutcome::failed(tr("the page is neither UTF-8 nor Mac OS Roman text"));
    m_statusMsg(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Relinking web page...")));
    std::optional<CleanedPage> prepared = preparePage(m_typed, *page);
    if (!prepared)
        return PageOutcome::failed(tr("the relinked page is not valid UTF-8"));
    return PageOutcome::fetched(std::move(prepared->html), prepared->remoteImages,
                                std::move(prepared->remoteImageHosts));
}

bool PageLoader::isInternal(const QHostAddress& address) const
{
    return m_scopeOf(address) != AddressScope::Public;
}

void PageLoader::finish(const PageOutcome& outcome)
{
    cancel();
    Q_EMIT finished(outcome);
}

void PageLoader::finishLater(const PageOutcome& outcome)
{
    const quint64 fetchId = m_fetchId;
    QMetaObject::invokeMethod(
        this,
        [this, fetchId, outcome] {
            if (fetchId == m_fetchId)
                finish(outcome);
        },
        Qt::QueuedConnection);
}

void PageLoader::cancel()
{
    ++m_fetchId;
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    dropReply();
    m_deadline->stop();
    m_body.clear();
    m_step = Step::Idle;
    setLoading(false);
}

void PageLoader::dropReply()
{
    if (!m_reply)
        return;
    // Disconnected first: abort() reports finished() at once, and that answer is not wanted.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void PageLoader::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

std::optional<QString> redirectProblem(const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || to.host().isEmpty())
        return QCoreApplication::translate("PageLoader", "it redirects to %1, which is not a web address")
            .arg(singleLine(to.toString()));
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        return QCoreApplication::translate("PageLoader", "it redirects from https to http (%1)")
            .arg(singleLine(to.toString()));
    return std::nullopt;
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
