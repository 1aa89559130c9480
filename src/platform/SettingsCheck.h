#pragma once

#include <QList>
#include <QString>

class Preferences;

/// One setting a run cannot go without that is missing or unusable: the preference key (one of
/// PreferenceKeys, so it outlives the problem) and the reason, as the run itself would give it.
struct SettingProblem
{
    const char* key = nullptr;
    QString message;
};

/// Every missing or bad setting a run needs, in the order of PreferenceList.h: the sender's address
/// and name, the server, its port, the user name when authenticating, and the retry delays. Empty
/// when a run could start. Reads no password (that may ask the desktop's keyring).
QList<SettingProblem> settingProblems(const Preferences& preferences);
