#include "SettingsCheck.h"

#include "EmailAddress.h"
#include "Preferences.h"
#include "SettingException.h"
#include "SingleLine.h"

#include <functional>

#include <QCoreApplication>

namespace K = PreferenceKeys;

QList<SettingProblem> settingProblems(const Preferences& preferences)
{
    QList<SettingProblem> problems;
    // The getters hold the rules and their reasons; asking each one in turn, rather than stopping
    // at the first as a run does, gives the whole list at once.
    const auto check = [&problems](const char* key, const std::function<void()>& read) {
        try {
            read();
        } catch (const SettingException& e) {
            problems.append({key, e.reason()});
        }
    };
    check(K::senderEmail, [&] {
        const QString from = preferences.getFrom();
        // The same test the delivery makes before it connects, with the same words.
        if (!asciiDomainForm(from))
            problems.append(
                {K::senderEmail,
                 QCoreApplication::translate("SettingsCheck", "The sender address '%1' is not a valid e-mail address.")
                     .arg(singleLine(from))});
    });
    check(K::senderName, [&] { preferences.getFromName(); });
    check(K::serverAddress, [&] { preferences.getServer(); });
    check(K::serverPort, [&] { preferences.getPort(); });
    if (preferences.getSelectedLoginMechanism() != LoginMechanism::None)
        check(K::loginUsername, [&] { preferences.getUsername(); });
    return problems;
}
