#pragma once

#include "BrowserReader.h"

#include <QByteArray>

/// Chromium and the browsers built on it append every change of their windows and tabs to a
/// command log, Sessions/Session_<time> in the profile folder (the "SNSS" format), and start a
/// new file now and then; the newest file holds the running session.
class ChromiumReader : public BrowserReader
{
public:
    /// configFolder: the browser's folder under ~/.config, e.g. "chromium".
    ChromiumReader(QString name, QString configFolder, QStringList executableNames);

    QString name() const override { return m_name; }
    QStringList executableNames() const override { return m_executableNames; }
    BrowserPage currentPage(const SessionLocations& locations) const override;

private:
    QString m_name;
    QString m_configFolder;
    QStringList m_executableNames;
};

/// Replays an SNSS command log and gives the current navigation entry of the selected tab of the
/// active window. A last command cut short by a write under way is left out, as the browser
/// itself does on restore; an unknown command is passed over. Encrypted logs and versions other
/// than 1 and 3 give none.
BrowserPage readChromiumSession(const QByteArray& log);
