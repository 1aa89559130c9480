#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The page a browser shows: its address and its title, each text or none.
struct BrowserPage
{
    std::optional<QString> url;
    std::optional<QString> title;
};

/// The folders under which browsers keep their state for one user.
struct SessionLocations
{
    QString home;       ///< the home folder
    QString configHome; ///< normally ~/.config
    QString dataHome;   ///< normally ~/.local/share

    /// This user's folders, honouring XDG_CONFIG_HOME and XDG_DATA_HOME.
    static SessionLocations forCurrentUser();
    /// The default folders under the given home folder.
    static SessionLocations underHome(const QString& home);
};

/// Reads the page that one browser shows from the session state the browser keeps on disk, the
/// selected tab of its selected window. It never writes or locks those files. A state that is
/// missing, unreadable, cut short or of a format newer than ours gives a page with no address
/// and no title; a selected tab index out of range falls back to the window's first tab.
class BrowserReader
{
public:
    virtual ~BrowserReader() = default;

    /// How the browser is called in messages and tests.
    virtual QString name() const = 0;
    /// The executable file names by which a running instance is recognised.
    virtual QStringList executableNames() const = 0;
    virtual BrowserPage currentPage(const SessionLocations& locations) const = 0;
};

/// Text or none: an empty text counts as none.
inline std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
