#pragma once

#include <QString>
#include <QStringList>

/// A page as it may go out as a message part, and what it will load when it is shown.
struct CleanedPage
{
    /// A whole HTML document.
    QString html;
    /// The distinct hosts of the http(s) images it loads, in the order they first appear.
    QStringList remoteImageHosts;
    /// How many of its images load from an http(s) address.
    int remoteImages = 0;
};

/// The page parsed as a browser parses it (HTML5, with gumbo) and written out again without
/// anything that runs or acts: scripts, noscript, event-handler attributes ("on…"),
/// javascript:/vbscript: addresses in any attribute (srcset and SVG animation values included),
/// data: links, iframes and frames, objects, embeds and applets, form controls (a form keeps its
/// content, not its action), templates, <base>, <meta http-equiv> other than Content-Type
/// (refresh above all), <link> other than stylesheets, SVG animation elements and comments. Text,
/// links, images, tables, stylesheets and the page's <meta charset> stay.
///
/// Tags such as "{to}" are later filled in by a plain text search over the page, so the page is
/// written for it: every "{" inside an attribute value is written as "&#123;" (which a browser
/// reads back as "{", so the page's own addresses mean what they meant), and a "{" in a
/// stylesheet that would open a tag is followed by a line break; a tag is filled in only where it
/// stands in the page's text. `<img src="pixel.gif?id={to}">` never carries an address.
///
/// A cleaned page read again holds none of what is taken out. Where a parser reads it back as the
/// same tree (not every tree that broken markup makes reads back so), cleaning it again gives the
/// same page.
CleanedPage cleanPage(const QString& html);
