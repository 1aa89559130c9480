#pragma once

#include "BrowserReader.h"

#include <QByteArray>
#include <QByteArrayView>

/// Firefox writes its running session every few seconds to sessionstore-backups/recovery.jsonlz4
/// in the profile folder: a JSON text in a mozLz4 box.
class FirefoxReader : public BrowserReader
{
public:
    QString name() const override { return QStringLiteral("Firefox"); }
    QStringList executableNames() const override;
    BrowserPage currentPage(const SessionLocations& locations) const override;
};

/// The text inside a mozLz4 file: the magic "mozLz40\0", the text's length (32 bits, little
/// endian) and one LZ4 block. None for any other file, or a block that does not decode to
/// exactly that length.
std::optional<QByteArray> decompressMozLz4(QByteArrayView file);

/// The current entry of the selected tab of the selected window of a session JSON text.
BrowserPage readFirefoxSession(const QByteArray& json);

/// The folder of the default profile named by the profiles.ini in a Firefox folder: the profile
/// an install section names, else the one marked Default=1, else the only one. None when the
/// file names none.
std::optional<QString> firefoxDefaultProfile(const QString& firefoxFolder);
