#pragma once

#include <QString>
#include <QStringList>

/// What fetching the page named in the web-page field came to: no page to send (the field names
/// no web address), the relinked page, or the reason it could not be had.
struct PageOutcome
{
    enum class Kind
    {
        NoPage,
        Page,
        Failed
    };

    Kind kind = Kind::NoPage;
    QString page;   ///< the relinked page, for Page
    QString reason; ///< one line for the status line, for Failed
    /// For Page: the images the page loads from the web when it is shown, and their hosts in order.
    int remoteImages = 0;
    QStringList remoteImageHosts;

    static PageOutcome none() { return {}; }
    static PageOutcome fetched(QString page, int remoteImages = 0, QStringList remoteImageHosts = {})
    {
        return {Kind::Page, std::move(page), {}, remoteImages, std::move(remoteImageHosts)};
    }
    static PageOutcome failed(QString reason) { return {Kind::Failed, {}, std::move(reason), 0, {}}; }
};
