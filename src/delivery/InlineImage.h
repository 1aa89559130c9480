#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// An image shown inside the HTML body, sent as a part of its own that the HTML names by "cid:".
struct InlineImage
{
    QString contentId; ///< without the angle brackets, as "cid:" names it
    QString mimeType;  ///< image/png, image/jpeg…
    QByteArray bytes;

    bool operator==(const InlineImage&) const = default;
};
using InlineImages = QList<InlineImage>;
