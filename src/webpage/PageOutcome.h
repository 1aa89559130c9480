#pragma once

#include <QString>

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

    static PageOutcome none() { return {}; }
    static PageOutcome fetched(QString page) { return {Kind::Page, std::move(page), {}}; }
    static PageOutcome failed(QString reason) { return {Kind::Failed, {}, std::move(reason)}; }
};
