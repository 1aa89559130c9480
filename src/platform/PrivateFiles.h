#pragma once

#include <QFileDevice>
#include <QString>

/// Vemko's folders and files hold the messages, the addresses mailed and the server's settings:
/// they are for the user alone. Folders are made 0700 and files 0600 whatever the umask, and at
/// start those made by an earlier version, or by hand, are tightened to the same.
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions kFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// "Corvane Software/Vemko" in the data folder (normally ~/.local/share): the log, the journals, the
/// draft. Empty when the system names no data folder.
QString dataFolder();

/// Makes the data folder, or the folder `relative` inside it, each folder from "Corvane Software"
/// down 0700; false when it cannot be made.
bool makeDataFolder(const QString& relative = {});

/// Makes the folder `relative` inside `base`: `base` as the system makes folders (it is not
/// Vemko's), each missing folder below it 0700. False when it cannot be made.
bool makeFolder(const QString& base, const QString& relative);

/// At start: makes Vemko's data folder and tightens it and everything in it (never through a
/// symbolic link), the maker's folder around it, the folder of the preferences file and the file
/// itself, which is made empty when missing so that the preferences, written by replacing the file,
/// keep its permissions. The data and config folders themselves (~/.local/share, ~/.config) are
/// left as they are.
void tightenAtStart(const QString& settingsFile);

} // namespace PrivateFiles
