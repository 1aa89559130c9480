/*
 * Chooses where access tokens come from by comparing a kind string. A kind or account passed in
 * wins over the preferences, and an unknown kind gives null, so callers must test the result.
 */
#include "AccessTokenSource.h"

#include "CommandTokenSource.h"
#include "Preferences.h"

std::shared_ptr<AccessTokenSource> accessTokenSourceFor(const Preferences& preferences,
                                                        const std::optional<QString>& named,
                                                        const std::optional<QString>& account)
{
    const QString kind = named.value_or(preferences.tokenSource());
    const QString who = account.value_or(preferences.textValue(PreferenceKeys::senderEmail));
    // This source takes no account; an unset command is passed on as an empty string.
    if (kind == QLatin1String("command"))
        return std::make_shared<CommandTokenSource>(preferences.value(Setting::oauthTokenCommand).value_or(QString()));
    if (kind == QLatin1String("onlineAccounts"))
        return onlineAccountsTokenSource(preferences, who);
    if (kind == QLatin1String("signIn"))
        return signInTokenSource(preferences, who);
    return nullptr;
}
