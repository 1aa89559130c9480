#pragma once

#include "BrowserReader.h"

#include <QByteArray>

/// GNOME Web keeps its windows in session_state.xml, the focused window first.
class GnomeWebReader : public BrowserReader
{
public:
    QString name() const override { return QStringLiteral("GNOME Web"); }
    QStringList executableNames() const override;
    BrowserPage currentPage(const SessionLocations& locations) const override;
};

/// The active tab of the first window of a session_state.xml text.
BrowserPage readGnomeWebSession(const QByteArray& xml);
