#pragma once

#include "MailServerDiscovery.h"
#include "SettingsCheck.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class MainWindow;
class OnlineAccountsTokenSource;
class QBoxLayout;
class SignInTokenSource;
class Preferences;
class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class RunController;
struct DeliveryOutcome;

/// The first-run panel at the top of the main window: the sender's name, address and password,
/// with the server found from the address (the provider table, else the domain's SRV records,
/// else typed in). A server from SRV records outside the address's domain is shown with a warning
/// and is saved only once the user ticks that they trust it. Saving writes the preferences and sends a test email at
/// once; the panel says what happened and hides itself once the server took the message.
class SetupPanel : public QFrame
{
    Q_OBJECT

public:
    explicit SetupPanel(std::shared_ptr<Preferences> preferences, QWidget* parent = nullptr);
    ~SetupPanel() override;

    /// Whether a run still lacks the sender or the server.
    static bool isNeeded(const Preferences& preferences);

    /// Sends a test email with the stored settings; its outcome is handed to testEmailFinished.
    /// Without one, saving is the end of the set-up.
    void setSendTestEmail(std::function<void()> send) { m_sendTestEmail = std::move(send); }
    /// The SRV lookups go through this discovery (a test points it at its own DNS server).
    MailServerDiscovery& discovery() { return *m_discovery; }
    IncomingServerDiscovery& incomingDiscovery() { return *m_incomingDiscovery; }
    /// The incoming (IMAP) server the last look-up found, if any.
    const std::optional<IncomingServerSettings>& foundIncoming() const { return m_incoming; }

    /// Shows the stored values.
    void load();
    /// Looks up the server of the address in the field (the table answers at once, DNS later).
    void findServer();
    /// Writes the fields into the preferences. False, with every reason shown, when a run could
    /// still not start with them or the password found no credential store.
    bool save();
    /// What became of the test email; ignored unless the panel asked for one.
    void testEmailFinished(const DeliveryOutcome& outcome);

    /// The settings the last look-up found, if it found any.
    const std::optional<MailServerSettings>& foundSettings() const { return m_found; }

    /// Asks for the height the wrapped notes need at the present width.
    void fitHeight();

Q_SIGNALS:
    /// The settings are stored and the test email was accepted (or there was none to send).
    void done();
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The provider's published daily limit, offered as the daily cap.
    void storeProviderDailyLimit(Preferences& p) const;
    void saveAndTest();
    void discoveryFinished(const std::optional<MailServerSettings>& settings);
    void applyFound();
    /// Whether the server found lies outside the sender's domain and the user has not said to trust it.
    bool awaitsTrust() const;
    void updateSaveEnabled();
    static QString trustReminder(const QString& host);
    void showResult(const QString& text, bool problem);
    /// The sign-in button, the desktop-account offer and their note, hidden until offerSignIn shows them.
    void addSignInOffers(QBoxLayout* layout);
    /// For a provider that signs in with OAuth2: offers Vemko's own sign-in when a client id is
    /// known, else the desktop's online account when it has one for the address, else leaves the
    /// app-password advice, saying how to add the desktop account where the desktop has them.
    void offerSignIn();
    void signIn();
    /// Stores the token source the user chose with the sign-in offers, if any.
    void saveTokenSource();
    /// The list of ways to sign in shows the offer taken.
    void showChosenSource();
    /// Says how to start Vemko in try mode, with the command to type.
    void explainTryMode();
    void finish();

    std::shared_ptr<Preferences> m_preferences;
    MailServerDiscovery* m_discovery = nullptr;             // owned as a child
    IncomingServerDiscovery* m_incomingDiscovery = nullptr; // owned as a child
    std::optional<IncomingServerSettings> m_incoming;
    QLabel* m_incomingFound = nullptr;
    void addIncoming(QLayout* layout);
    void findIncoming(const QString& address);
    void incomingFinished(const std::optional<IncomingServerSettings>& settings);
    /// The incoming side found goes into the preferences with the rest; one outside the domain never.
    void saveIncoming(Preferences& preferences) const;
    std::function<void()> m_sendTestEmail;
    std::optional<MailServerSettings> m_found;
    QString m_lookedUp;     // the domain of the last look-up
    QString m_passwordHint; // what the empty password field says when no app password is asked for
    bool m_testing = false;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_signInWith = nullptr;   ///< the password, or where access tokens come from
    QLineEdit* m_tokenCommand = nullptr; ///< for tokens from a command
    QLabel* m_serverFound = nullptr;
    QLabel* m_appPassword = nullptr;
    QLabel* m_limit = nullptr;
    QLabel* m_outsideDomain = nullptr;
    QCheckBox* m_trustServer = nullptr;
    QLineEdit* m_server = nullptr;
    QSpinBox* m_port = nullptr;
    QCheckBox* m_useSSL = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_save = nullptr;

    QPushButton* m_signIn = nullptr;   // Sign in with Google / Microsoft
    QCheckBox* m_useDesktop = nullptr; // the desktop's online account
    QLabel* m_signInNote = nullptr;    // how the offer went, or what to do for one
    QString m_chosenSource;            // "signIn" or "onlineAccounts" once chosen, else empty
    QString m_offeredFor;              // the address the offers were made for
    std::shared_ptr<SignInTokenSource> m_signInSource;
    std::shared_ptr<OnlineAccountsTokenSource> m_onlineAccounts;
};

/// Puts a set-up panel at the top of the main window, shown while the sender or the server is not
/// set up, and wires its test email to the run. The window owns the panel.
SetupPanel* installSetupPanel(MainWindow* window, std::shared_ptr<Preferences> preferences, RunController* run);

/// A window-modal alert listing every setting problem at once, with "Open Preferences", which
/// calls openPreferencesAt with the first problem's key. Returns at once.
void showSettingProblems(QWidget* parent, const QList<SettingProblem>& problems,
                         std::function<void(const char* key)> openPreferencesAt);
