#include "SettingsCheck.h"

#include "EmailAddress.h"
#include "Preferences.h"
#include "SingleLine.h"

#include <QCoreApplication>

namespace K = PreferenceKeys;

QList<SettingProblem> settingProblems(const Preferences& preferences)
{
    QList<SettingProblem> problems;
    const bool authenticating = preferences.getSelectedLoginMechanism() != LoginMechanism::None ||
                                preferences.tokenSource() != defaultTokenSource();
    // The system's mail program knows its own way to the server: none of ours is asked for.
    const bool viaMailProgram = preferences.deliveryMethod() == QLatin1String("sendmail");
    const auto serverSide = [](const char* key) {
        return qstrcmp(key, K::serverAddress) == 0 || qstrcmp(key, K::serverPort) == 0 ||
               qstrcmp(key, K::loginUsername) == 0;
    };
    // Every preference that has a setting error is asked in turn, rather than stopping at the first
    // as a run does, so the whole list comes at once, with the reasons the run itself would give.
    forEachSetting([&](const auto& setting) {
        if constexpr (requires { setting.error; }) {
            if (!setting.error.name || (qstrcmp(setting.key, K::loginUsername) == 0 && !authenticating) ||
                (viaMailProgram && serverSide(setting.key)))
                return;
            if (const std::optional<QString> problem = preferences.problem(setting)) {
                problems.append({setting.key, *problem});
            } else if (qstrcmp(setting.key, K::senderEmail) == 0) {
                // The same test the delivery makes before it connects, with the same words.
                const QString from = preferences.getFrom();
                if (!asciiDomainForm(from))
                    problems.append(
                        {K::senderEmail, QCoreApplication::translate(
                                             "SettingsCheck", "The sender address '%1' is not a valid e-mail address.")
                                             .arg(singleLine(from))});
            }
        }
    });
    return problems;
}
