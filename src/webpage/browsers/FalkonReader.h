#pragma once

#include "BrowserReader.h"

#include <QByteArray>

/// Falkon saves its windows to session.dat in the profile folder every little while, a
/// QDataStream of the windows, each with its tabs and the index of its current tab.
class FalkonReader : public BrowserReader
{
public:
    QString name() const override { return QStringLiteral("Falkon"); }
    QStringList executableNames() const override { return {QStringLiteral("falkon")}; }
    BrowserPage currentPage(const SessionLocations& locations) const override;
};

/// The current tab of the first window of a session.dat. Falkon marks no window as active; it
/// keeps its windows newest first, so the first one stands for the window in use.
BrowserPage readFalkonSession(const QByteArray& session);
