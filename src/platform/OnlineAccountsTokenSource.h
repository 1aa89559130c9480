#pragma once

#include "AccessTokenSource.h"
#include "TokenRequestQueue.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QList>
#include <QObject>

/// Access tokens from the desktop's online accounts (GNOME Online Accounts on the session bus): the
/// account whose mail address is the sender's is asked through its OAuth2Based interface. Every call
/// on the bus is asynchronous; the service renews tokens itself, so a token is only kept until it
/// expires or forget() is called.
class OnlineAccountsTokenSource : public QObject, public AccessTokenSource
{
    Q_OBJECT

public:
    explicit OnlineAccountsTokenSource(QString account, QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);

    Kind kind() const override { return Kind::OnlineAccounts; }
    /// Unavailable while no online-accounts service runs (or can be started) on the session bus.
    Availability availability() const override;
    void fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done) override;
    void forget() override;

    /// Looks for the desktop account of the sender's address that can give tokens: `done` gets its
    /// object path, or an empty one and what the user can do about it.
    void findAccount(std::chrono::milliseconds deadline,
                     std::function<void(const QString& path, const QString& problem)> done);

private:
    void askForToken(const QString& path, std::chrono::milliseconds deadline);

    QString m_account;
    QDBusConnection m_bus;
    QString m_accessToken;
    QDateTime m_expires;
    TokenRequestQueue m_waiting;
};
