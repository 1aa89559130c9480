#include "AccessTokenSource.h"

#include "CommandTokenSource.h"
#include "Preferences.h"

std::shared_ptr<AccessTokenSource> accessTokenSourceFor(const Preferences& preferences,
                                                        const std::optional<QString>& named)
{
    const QString kind = named.value_or(preferences.tokenSource());
    if (kind == QLatin1String("command"))
        return std::make_shared<CommandTokenSource>(preferences.value(Setting::oauthTokenCommand).value_or(QString()));
    if (kind == QLatin1String("onlineAccounts"))
        return onlineAccountsTokenSource(preferences);
    if (kind == QLatin1String("signIn"))
        return signInTokenSource(preferences);
    return nullptr;
}
