/*
 * Asks for the sender, the sign-in and the outgoing server, fills in what it can find from the
 * address, saves it to the preferences and sends a test email. Leaving the address field looks up
 * both mail servers; the outgoing answer goes into m_found, and applyFound() derives the notes,
 * the trust question and the sign-in offers from it. Saving writes the fields, checks them for
 * problems and then starts the test, whose outcome closes the panel or leaves it open with the
 * reason. Answers arrive asynchronously, so callbacks first check that they still belong to the
 * current address.
 */
#include "SetupPanel.h"

#include "Delivery.h"
#include "MainWindow.h"
#include "OnlineAccountsTokenSource.h"
#include "Preferences.h"
#include "RunController.h"
#include "SignInTokenSource.h"
#include "SingleLine.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace K = PreferenceKeys;
using Tls = MailServerSettings::Tls;

namespace {

QString domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 1 ? QString() : address.mid(at + 1).trimmed().toLower();
}

QString localPartOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 1 ? address : address.left(at);
}

// The label starts hidden and takes no room until setNote() gives it text. Its parent has to be
// the panel itself, since setNote() finds the panel to resize through parentWidget().
QLabel* noteLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // What is shown comes partly from DNS and from the user: never markup.
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

// An empty text hides the label, so clearing a note and removing it are the same call. The new
// height is asked for through the event queue, after the caller has finished changing its other
// notes and fields.
void setNote(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    // The panel's height follows its wrapped notes.
    if (auto* panel = qobject_cast<SetupPanel*>(label->parentWidget()))
        QMetaObject::invokeMethod(panel, &SetupPanel::fitHeight, Qt::QueuedConnection);
}

} // namespace

// Creates the widgets from top to bottom, connects them and calls load() last, because load()
// relies on the sign-in box's handler being connected to set the password field and the command
// row.
SetupPanel::SetupPanel(std::shared_ptr<Preferences> preferences, QWidget* parent)
    : QFrame(parent)
    , m_preferences(std::move(preferences))
    , m_discovery(new MailServerDiscovery(this))
{
    setObjectName(QStringLiteral("setupPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Window, palette().color(QPalette::AlternateBase));
    setPalette(tinted);

    auto* layout = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(tr("Set up your sender and mail server"), this);
    title->setObjectName(QStringLiteral("setupTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("setupClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    close->setToolTip(tr("Not now"));
    close->setAccessibleName(tr("Close the set-up"));
    titleRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    auto* intro =
        new QLabel(tr("Vemko sends from your own mail account; the outgoing server is found from your address."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Try mode needs the local server that scripts/run starts beside the application, so the panel
    // can only say how to get there.
    auto* tryRow = new QHBoxLayout;
    auto* tryFirst = new QPushButton(tr("Try it first: messages stay on this computer"), this);
    tryFirst->setObjectName(QStringLiteral("setupTry"));
    tryFirst->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    tryFirst->setFlat(true);
    tryRow->addWidget(tryFirst);
    tryRow->addStretch(1);
    layout->addLayout(tryRow);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("setupName"));
    m_name->setAccessibleName(tr("Your name"));
    m_name->setPlaceholderText(tr("Ann Example"));
    form->addRow(tr("Na&me:"), m_name);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("setupEmail"));
    m_email->setAccessibleName(tr("Your email address"));
    m_email->setPlaceholderText(tr("you@example.org"));
    form->addRow(tr("Email A&ddress:"), m_email);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("setupPassword"));
    m_password->setAccessibleName(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&Password:"), m_password);
    m_signInWith = new QComboBox(this);
    m_signInWith->setObjectName(QStringLiteral("setupSignInWith"));
    m_signInWith->setAccessibleName(tr("How Vemko signs in"));
    m_signInWith->addItem(tr("With the password"), QStringLiteral("none"));
    m_signInWith->addItem(tr("With the desktop's online account"), QStringLiteral("onlineAccounts"));
    m_signInWith->addItem(tr("With a token from a command"), QStringLiteral("command"));
    m_signInWith->addItem(tr("Through the browser"), QStringLiteral("signIn"));
    form->addRow(tr("Sign In:"), m_signInWith);
    m_tokenCommand = new QLineEdit(this);
    m_tokenCommand->setObjectName(QStringLiteral("setupTokenCommand"));
    m_tokenCommand->setAccessibleName(tr("Command that prints an access token"));
    m_tokenCommand->setPlaceholderText(tr("A program and its arguments; its first line of output is the token"));
    form->addRow(tr("Token Command:"), m_tokenCommand);
    // Runs for the user's choice and for changes made by code. showChosenSource() sets
    // m_chosenSource before it moves the box, so both agree here and the offer is kept; any other
    // selection drops it. The password field is enabled for the default source alone, and the
    // command row is shown for "command" alone.
    connect(m_signInWith, &QComboBox::currentIndexChanged, this, [this, form] {
        const QString kind = m_signInWith->currentData().toString();
        // A choice made here wins over an offer taken below.
        if (kind != m_chosenSource)
            m_chosenSource.clear();
        m_password->setEnabled(kind == defaultTokenSource());
        form->setRowVisible(m_tokenCommand, kind == QLatin1String("command"));
    });

    auto* serverRow = new QHBoxLayout;
    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("setupServer"));
    m_server->setAccessibleName(tr("Outgoing SMTP server"));
    m_server->setPlaceholderText(tr("found from your address, or smtp.example.org"));
    serverRow->addWidget(m_server, 1);
    auto* portLabel = new QLabel(tr("P&ort:"), this);
    serverRow->addWidget(portLabel);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("setupPort"));
    m_port->setAccessibleName(tr("SMTP server port"));
    m_port->setRange(0, 65365);
    m_port->setSpecialValueText(tr("Not set"));
    portLabel->setBuddy(m_port);
    serverRow->addWidget(m_port);
    m_useSSL = new QCheckBox(tr("SSL/&TLS"), this);
    m_useSSL->setObjectName(QStringLiteral("setupUseSSL"));
    m_useSSL->setToolTip(tr("STARTTLS, or TLS from the start on port 465"));
    serverRow->addWidget(m_useSSL);
    auto* serverLabel = new QLabel(tr("Outgoing Se&rver:"), this);
    serverLabel->setBuddy(m_server);
    form->addRow(serverLabel, serverRow);
    layout->addLayout(form);

    // Below the fields, full width: a form layout gives wrapped text more height than it needs.
    m_serverFound = noteLabel(QStringLiteral("setupServerFound"), this);
    layout->addWidget(m_serverFound);
    m_appPassword = new QLabel(this);
    m_appPassword->setObjectName(QStringLiteral("setupAppPassword"));
    m_appPassword->setWordWrap(true);
    // Rich text is needed for the link, so applyFound() has to escape the values it puts in here.
    m_appPassword->setTextFormat(Qt::RichText);
    m_appPassword->setOpenExternalLinks(true);
    m_appPassword->hide();
    layout->addWidget(m_appPassword);
    addSignInOffers(layout);
    m_limit = noteLabel(QStringLiteral("setupLimit"), this);
    layout->addWidget(m_limit);
    m_outsideDomain = noteLabel(QStringLiteral("setupOutsideDomain"), this);
    QPalette warning = m_outsideDomain->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
    m_outsideDomain->setPalette(warning);
    layout->addWidget(m_outsideDomain);
    m_trustServer = new QCheckBox(this);
    m_trustServer->setObjectName(QStringLiteral("setupTrustServer"));
    m_trustServer->hide();
    layout->addWidget(m_trustServer);

    addIncoming(layout);
    m_result = noteLabel(QStringLiteral("setupResult"), this);
    layout->addWidget(m_result);

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(tr("Save and Check the Settings"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("setupSave"));
    m_save->setDefault(true);
    QPushButton* later = buttons->addButton(tr("Not Now"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("setupNotNow"));
    layout->addWidget(buttons);

    setFocusProxy(m_name);
    // editingFinished fires on Enter and when the field loses focus, so it can come more than once
    // for the same text; findServer() skips a domain it has already looked up.
    connect(m_email, &QLineEdit::editingFinished, this, &SetupPanel::findServer);
    connect(m_discovery, &MailServerDiscovery::finished, this, &SetupPanel::discoveryFinished);
    // A server typed in by hand is no longer the one the limits and the login form were found for.
    connect(m_server, &QLineEdit::textEdited, this, [this] {
        if (m_found && m_server->text().trimmed() != m_found->host) {
            m_found.reset();
            applyFound();
        }
    });
    // Ticking the box takes away the reminder that save() may have shown. The text is compared
    // first, so that another result, such as a failed test, stays in view.
    connect(m_trustServer, &QCheckBox::toggled, this, [this](bool trusted) {
        if (trusted && m_found && m_result->text() == trustReminder(m_found->host))
            setNote(m_result, QString());
        updateSaveEnabled();
    });
    connect(m_save, &QPushButton::clicked, this, &SetupPanel::saveAndTest);
    connect(tryFirst, &QPushButton::clicked, this, &SetupPanel::explainTryMode);
    // Both ways of putting the panel off go through here: it hides and emits dismissed() instead
    // of done(), and nothing in the fields is saved.
    const auto dismiss = [this] {
        hide();
        Q_EMIT dismissed();
    };
    connect(later, &QPushButton::clicked, this, dismiss);
    connect(close, &QToolButton::clicked, this, dismiss);

    load();
}

SetupPanel::~SetupPanel() = default;

// save() reports the same list of problems, so the panel is wanted for as long as saving would
// still complain.
bool SetupPanel::isNeeded(const Preferences& preferences)
{
    return !settingProblems(preferences).isEmpty();
}

// A stored 0 counts as no cap. With a published limit of 500, a stored 0 or 2000 becomes 500,
// while a stored 200 stays. Without a found server, or without a published daily limit, the stored
// value is left alone.
void SetupPanel::storeProviderDailyLimit(Preferences& p) const
{
    // The provider's published daily limit is the cap, unless a lower one is set already.
    if (!m_found || m_found->messagesPerDay <= 0)
        return;
    const int stored = p.messagesPerDay();
    if (stored == 0 || stored > m_found->messagesPerDay)
        p.setValue(K::messagesPerDay, m_found->messagesPerDay);
}

// Fills the fields from the preferences. The password is not read back: its field stays empty, and
// a hint says that an empty field keeps the stored one when a login mechanism is already set.
void SetupPanel::load()
{
    m_name->setText(m_preferences->textValue(K::senderName));
    m_email->setText(m_preferences->textValue(K::senderEmail));
    m_server->setText(m_preferences->textValue(K::serverAddress));
    const int port = m_preferences->integerValue(K::serverPort);
    // A fresh set-up defaults to the submission port with STARTTLS, the most common today.
    const bool fresh = m_server->text().isEmpty() && port == 0;
    // Both the server and the port must be missing for the defaults to apply. A stored port
    // without a server is shown as it is, with the stored SSL choice, instead of being replaced by
    // 587.
    m_port->setValue(fresh ? 587 : qBound(0, port, 65365));
    m_useSSL->setChecked(fresh || m_preferences->useSSL());
    m_password->clear();
    m_passwordHint = m_preferences->getSelectedLoginMechanism() != LoginMechanism::None
                         ? tr("unchanged when left empty")
                         : QString();
    m_password->setPlaceholderText(m_passwordHint);
    m_tokenCommand->setText(m_preferences->textValue(K::oauthTokenCommand));
    // The box already stands on its first entry after being filled, and currentIndexChanged fires
    // only on a change. Selecting that entry again would skip the handler and leave the token
    // command row visible.
    m_signInWith->setCurrentIndex(-1); // so that the next line always updates the fields
    // findData() gives -1 for a stored source that the box does not list; the first entry is then
    // selected.
    m_signInWith->setCurrentIndex(std::max(0, m_signInWith->findData(m_preferences->tokenSource())));
}

// Starts the search for both servers when the address has a new domain. Known providers are
// answered at once through discoveryFinished(); for others the old result is cleared and the same
// slot is reached later from the DNS lookup.
void SetupPanel::findServer()
{
    const QString address = m_email->text().trimmed();
    const QString domain = domainOf(address);
    if (domain.isEmpty() || domain == m_lookedUp)
        return;
    m_lookedUp = domain;
    findIncoming(address);
    // The table answers without the network; only an unknown domain waits for DNS.
    if (const std::optional<MailServerSettings> known = knownProvider(address)) {
        // A lookup still running for an earlier domain is cancelled, so that its answer does not
        // replace the one from the table.
        m_discovery->cancel();
        discoveryFinished(known);
        return;
    }
    // A server found for the previous address is not this one's.
    if (m_found && m_server->text().trimmed() == m_found->host)
        m_server->clear();
    m_found.reset();
    applyFound();
    // This has to follow applyFound(), which may just have written to the same label that no
    // settings are known, although the search is only starting.
    setNote(m_serverFound, tr("Looking up the mail server of %1…").arg(singleLine(domain)));
    m_discovery->discover(address);
}

// Takes the answer from the table or from DNS. A found server overwrites host, port and encryption
// together, while an empty answer leaves the fields as they are. applyFound() comes last because
// its notes depend on m_found, the trust box and the server field.
void SetupPanel::discoveryFinished(const std::optional<MailServerSettings>& settings)
{
    m_found = settings;
    // Trust is given to one server: a new answer asks again.
    m_trustServer->setChecked(false);
    if (m_found) {
        m_server->setText(m_found->host);
        m_port->setValue(m_found->port);
        m_useSSL->setChecked(m_found->tls != Tls::None);
    }
    applyFound();
}

// Brings everything that depends on m_found into line with it, and is called after each change of
// m_found. Each branch sets or hides every dependent note, so nothing of an earlier server stays
// on screen.
void SetupPanel::applyFound()
{
    if (!m_found) {
        // The request to type a server appears only after a lookup and while the server field is
        // empty; with a server already entered there is nothing to ask.
        setNote(m_serverFound, m_lookedUp.isEmpty() || !m_server->text().isEmpty()
                                   ? QString()
                                   : tr("No settings are known for %1: type your provider's outgoing (SMTP) server "
                                        "and port.")
                                         .arg(singleLine(m_lookedUp)));
        m_appPassword->hide();
        m_password->setPlaceholderText(m_passwordHint);
        setNote(m_limit, QString());
        setNote(m_outsideDomain, QString());
        m_trustServer->hide();
        offerSignIn();
        updateSaveEnabled();
        return;
    }
    const MailServerSettings& s = *m_found;
    const QString security = s.tls == Tls::Implicit   ? tr("TLS from the start")
                             : s.tls == Tls::StartTls ? tr("STARTTLS")
                                                      : tr("not encrypted");
    // A server without a provider name is presented as found in the DNS records of the domain that
    // was looked up.
    const QString where =
        s.provider.isEmpty() ? tr("Found in the DNS records of %1").arg(singleLine(m_lookedUp)) : s.provider;
    // All values go into one arg() call, which replaces the markers in a single pass. With chained
    // calls, a "%2" inside a name from DNS would itself be taken for a marker.
    setNote(m_serverFound,
            tr("%1: %2, port %3, %4.").arg(where, singleLine(s.host), QString::number(s.port), security));

    if (s.appPasswordUrl.isEmpty()) {
        m_appPassword->hide();
        m_password->setPlaceholderText(m_passwordHint);
    } else {
        // This label shows rich text, so both values are escaped: the name as text and the address
        // inside the quoted href.
        m_appPassword->setText(tr("%1 wants an app password here, not your account password: "
                                  "<a href=\"%2\">create one</a>.")
                                   .arg(s.provider.toHtmlEscaped(), s.appPasswordUrl.toHtmlEscaped()));
        m_appPassword->show();
        m_password->setPlaceholderText(tr("app password"));
    }
    // The pace and the daily cap that saving stores, as the provider publishes them.
    QString limit;
    if (s.messagesPerHour > 0 && s.messagesPerDay > 0)
        limit =
            tr("Runs go at most %1 messages an hour and %2 a day. %3")
                .arg(QString::number(s.messagesPerHour), QString::number(s.messagesPerDay), singleLine(s.limitSource));
    else if (s.messagesPerHour > 0)
        limit = tr("Runs go at most %1 messages an hour. %2")
                    .arg(QString::number(s.messagesPerHour), singleLine(s.limitSource));
    setNote(m_limit, limit);

    // A non-empty outsideDomain means that the server lies outside the address's own domain.
    // Showing the warning goes together with the trust box, because awaitsTrust() blocks saving on
    // the same condition.
    if (s.outsideDomain.isEmpty()) {
        setNote(m_outsideDomain, QString());
        m_trustServer->hide();
    } else {
        const QString host = singleLine(s.host);
        setNote(m_outsideDomain, tr("This server, %1, is outside your domain %2. Your password will be sent to it. "
                                    "Only continue if you trust it.")
                                     .arg(host, singleLine(s.outsideDomain)));
        // A button's text takes & as a shortcut mark; a name from DNS brings none.
        m_trustServer->setText(tr("I trust %1").arg(QString(host).replace(QLatin1Char('&'), QLatin1String("&&"))));
        m_trustServer->show();
    }
    // The sign-in offers come after the app password note, since an available sign-in hides that
    // note again and restores the usual password hint. The save button is updated last, when
    // m_found and the trust box are settled.
    offerSignIn();
    updateSaveEnabled();
}

// The one place that builds this text: the trust box's handler recognises the reminder by
// comparing the shown result with what this returns for the same host.
QString SetupPanel::trustReminder(const QString& host)
{
    return tr("Tick \"I trust %1\" to save this server, or type your own.").arg(singleLine(host));
}

// True while a found server outside the address's domain has not been ticked as trusted. A server
// typed by hand clears m_found and so needs no tick.
bool SetupPanel::awaitsTrust() const
{
    return m_found && !m_found->outsideDomain.isEmpty() && !m_trustServer->isChecked();
}

// Has to be called after each change to m_testing, m_found or the trust box, since the button does
// not follow them by itself.
void SetupPanel::updateSaveEnabled()
{
    m_save->setEnabled(!m_testing && !awaitsTrust());
}

// Writes the fields to the preferences and returns true when sending is possible with them. The
// values go in before the check, because settingProblems() reads the preferences and not the
// fields; after a false for a setting problem or an unreachable store they are therefore already
// stored.
bool SetupPanel::save()
{
    // The button waits for the trust too; this keeps any other caller from passing it by.
    if (awaitsTrust()) {
        showResult(trustReminder(m_found->host), true);
        return false;
    }
    const QString address = m_email->text().trimmed();
    const QString password = m_password->text();
    Preferences& p = *m_preferences;
    p.setValue(K::senderName, m_name->text().trimmed());
    p.setValue(K::senderEmail, address);
    p.setValue(K::serverAddress, m_server->text().trimmed());
    p.setValue(K::serverPort, m_port->value());
    p.setValue(K::useSSL, m_useSSL->isChecked());
    // A mechanism the user chose in Preferences stays; a first password means PLAIN, which every
    // submission server offers over TLS.
    const QString tokenSource = m_signInWith->currentData().toString();
    p.setValue(K::oauthTokenSource, tokenSource);
    if (tokenSource == QLatin1String("command"))
        p.setValue(K::oauthTokenCommand, m_tokenCommand->text().trimmed());
    // The mechanism is read again just below, so a first password also gets its login name in the
    // same save.
    if (!password.isEmpty() && p.getSelectedLoginMechanism() == LoginMechanism::None)
        p.setValue(K::selectedAuthentication, int(LoginMechanism::Plain));
    if (p.getSelectedLoginMechanism() != LoginMechanism::None || tokenSource != defaultTokenSource()) {
        const bool localPart = m_found && m_found->loginForm == QLatin1String("localpart");
        p.setValue(K::loginUsername, localPart ? localPartOf(address) : address);
    }
    // Comes after the lines above because an accepted offer replaces both the token source and the
    // login name they wrote.
    saveTokenSource();
    // The provider's pace only ever slows a run down.
    if (m_found && m_found->messagesPerHour > 0) {
        // As with the daily cap, a stored 0 means no limit: for a published 100, a stored 0 or 300
        // becomes 100 and a stored 50 stays.
        const int stored = p.messagesPerHour();
        if (stored == 0 || stored > m_found->messagesPerHour)
            p.setValue(K::messagesPerHour, m_found->messagesPerHour);
    }
    storeProviderDailyLimit(p);

    saveIncoming(p);

    // The check comes after all the writes, so it judges the settings a run would use. A problem
    // ends the save before the password is stored, and the password stays in its field for the
    // next try.
    QStringList reasons;
    for (const SettingProblem& problem : settingProblems(p))
        reasons << problem.message;
    if (!reasons.isEmpty()) {
        showResult(reasons.join(QLatin1Char('\n')), true);
        return false;
    }
    // The store names the password by user and server, so it goes in after them.
    if (!password.isEmpty() && !p.setPassword(password)) {
        showResult(tr("No credential store (Secret Service or KWallet) can be reached, so the password was not "
                      "saved. Vemko never writes it anywhere in the clear; start your desktop's keyring and try "
                      "again."),
                   true);
        return false;
    }
    // Once stored, the password no longer stays in the field. A later save with the field empty
    // leaves the stored password untouched.
    m_password->clear();
    return true;
}

// Creates the browser sign-in button and the desktop account box, both hidden. offerSignIn()
// decides for each address which of them to show.
void SetupPanel::addSignInOffers(QBoxLayout* layout)
{
    auto* signInRow = new QHBoxLayout;
    m_signIn = new QPushButton(this);
    m_signIn->setObjectName(QStringLiteral("setupSignIn"));
    m_signIn->hide();
    signInRow->addWidget(m_signIn);
    m_useDesktop = new QCheckBox(tr("Use the desktop's online account"), this);
    m_useDesktop->setObjectName(QStringLiteral("setupUseDesktopAccount"));
    m_useDesktop->hide();
    signInRow->addWidget(m_useDesktop);
    signInRow->addStretch(1);
    layout->addLayout(signInRow);
    m_signInNote = noteLabel(QStringLiteral("setupSignInNote"), this);
    layout->addWidget(m_signInNote);
    connect(m_signIn, &QPushButton::clicked, this, &SetupPanel::signIn);
    // Reacts to the user's click and to ticks set by code. m_chosenSource is set before the
    // sign-in box moves, as that box's handler would otherwise clear it. Unticking goes back to
    // the default source only if the box still shows the desktop account, so another choice made
    // meanwhile is kept.
    connect(m_useDesktop, &QCheckBox::toggled, this, [this](bool use) {
        m_chosenSource = use ? QStringLiteral("onlineAccounts") : QString();
        showChosenSource();
        if (!use && m_signInWith->currentData().toString() == QLatin1String("onlineAccounts"))
            m_signInWith->setCurrentIndex(m_signInWith->findData(defaultTokenSource()));
        setNote(m_signInNote, use ? tr("Vemko will ask the desktop for access to %1 at each connection; no "
                                       "password is needed.")
                                        .arg(singleLine(m_offeredFor))
                                  : QString());
    });
}

// Offers ways to sign in without a password for the current address. A browser sign-in comes first
// if its source is available; otherwise the desktop is asked once for an account. Without a found
// server there is no provider, and so no offer.
void SetupPanel::offerSignIn()
{
    const QString address = m_email->text().trimmed();
    const OAuth2Provider provider =
        m_found ? SignInTokenSource::providerFor(address, *m_preferences) : OAuth2Provider{};
    // An offer belongs to one address. When the address changes or the provider is gone, the
    // choice, both sources and the note are dropped. Resetting m_onlineAccounts also makes a
    // pending answer from the desktop count as outdated.
    if (address != m_offeredFor || provider.isEmpty()) {
        m_chosenSource.clear();
        m_signInSource.reset();
        m_onlineAccounts.reset();
        m_useDesktop->setChecked(false);
        m_useDesktop->hide();
        setNote(m_signInNote, QString());
    }
    m_offeredFor = address;
    m_signIn->setVisible(!provider.isEmpty());
    if (provider.isEmpty())
        return;
    m_signIn->setText(tr("Sign in with %1").arg(provider.name));
    // The source is kept while the address stays the same, so applying the same server again does
    // not replace one that a running sign-in refers to.
    if (!m_signInSource)
        m_signInSource = std::make_shared<SignInTokenSource>(address, provider, m_preferences->credentialStore());
    if (m_signInSource->availability().available) {
        // No password is asked for with a sign-in.
        m_appPassword->hide();
        m_password->setPlaceholderText(m_passwordHint);
        return;
    }
    // No client to sign in with: the desktop's account, if it has one for this address.
    if (m_onlineAccounts)
        return;
    m_onlineAccounts = std::make_shared<OnlineAccountsTokenSource>(address);
    if (!m_onlineAccounts->availability().available)
        return;
    m_onlineAccounts->findAccount(std::chrono::seconds(5),
                                  [this, guard = QPointer<SetupPanel>(this),
                                   asked = m_onlineAccounts](const QString& path, const QString& problem) {
                                      // The answer may come after the panel is destroyed or the
                                      // address has changed. QPointer covers the first, the
                                      // comparison the second. `asked` holds a shared reference,
                                      // so the old object cannot be freed and its memory reused by
                                      // a new source that would then compare equal.
                                      if (!guard || asked != m_onlineAccounts)
                                          return;
                                      if (path.isEmpty()) {
                                          setNote(m_signInNote, problem);
                                          return;
                                      }
                                      m_appPassword->hide();
                                      m_password->setPlaceholderText(m_passwordHint);
                                      m_useDesktop->show();
                                      // Ticking the box runs its toggled handler, which selects
                                      // the source and writes the note; nothing more is needed
                                      // here.
                                      m_useDesktop->setChecked(true);
                                  });
}

// Starts the browser sign-in and returns; the answer arrives in the callback within the five
// minutes given. Success only selects the source on the panel, and save() stores that choice.
void SetupPanel::signIn()
{
    if (!m_signInSource)
        return;
    if (const auto a = m_signInSource->availability(); !a.available) {
        setNote(m_signInNote, a.explanation);
        return;
    }
    // Disabled so that a second click does not start another sign-in beside this one.
    m_signIn->setEnabled(false);
    setNote(m_signInNote, tr("Finish signing in in your browser…"));
    m_signInSource->signIn(std::chrono::minutes(5), [this, guard = QPointer<SetupPanel>(this),
                                                     source = m_signInSource](const AccessTokenSource::Answer& a) {
        // The same two checks as for the desktop account: the panel has to exist still, and the
        // source has to be the one now offered.
        if (!guard || source != m_signInSource)
            return;
        m_signIn->setEnabled(true);
        if (!a) {
            setNote(m_signInNote, singleLine(a.error));
            return;
        }
        // Unticking comes first, because its handler clears both m_chosenSource and the note. Done
        // after the next lines, it would undo the sign-in just made.
        m_useDesktop->setChecked(false);
        m_chosenSource = QStringLiteral("signIn");
        showChosenSource();
        // A successful answer can still carry a text in `error`; that text is then shown instead
        // of the confirmation.
        setNote(m_signInNote, a.error.isEmpty()
                                  ? tr("Signed in as %1. Save to send the test email.").arg(singleLine(m_offeredFor))
                                  : singleLine(a.error));
    });
}

// Moves the sign-in box to the accepted offer and does nothing when there is none. m_chosenSource
// survives the move because the box's handler finds the same source in it.
void SetupPanel::showChosenSource()
{
    if (!m_chosenSource.isEmpty())
        m_signInWith->setCurrentIndex(std::max(0, m_signInWith->findData(m_chosenSource)));
}

// Stores an accepted offer, provided the address is still the one it was made for. After a change
// of address the source picked in the sign-in box stands, as save() wrote it.
void SetupPanel::saveTokenSource()
{
    if (m_chosenSource.isEmpty() || m_offeredFor != m_email->text().trimmed())
        return;
    m_preferences->setValue(K::oauthTokenSource, m_chosenSource);
    // The token names its account; the server is told whose it is by the address.
    m_preferences->setValue(K::loginUsername, m_offeredFor);
}

// The button's action: save, then test. A failed save has already shown its reason. With no
// function for sending a test, as when installSetupPanel() got no run controller, saving alone
// completes the set-up.
void SetupPanel::saveAndTest()
{
    if (m_testing || !save())
        return;
    if (!m_sendTestEmail) {
        finish();
        return;
    }
    // Set before the test is started, since testEmailFinished() ignores an outcome that arrives
    // while this is false.
    m_testing = true;
    updateSaveEnabled();
    showResult(tr("Sending a test email to %1…").arg(singleLine(m_email->text().trimmed())), false);
    m_sendTestEmail();
}

// Ends the test begun by saveAndTest(). Accepted closes the panel; any other outcome keeps it
// open, with the save button back, so the user can correct the settings and try again. Outcomes of
// tests the panel did not start are ignored.
void SetupPanel::testEmailFinished(const DeliveryOutcome& outcome)
{
    if (!m_testing)
        return;
    m_testing = false;
    updateSaveEnabled();
    if (outcome.kind == DeliveryOutcome::Kind::Accepted) {
        showResult(tr("The test email was accepted by the server."), false);
        finish();
        return;
    }
    // A refused token gets its own text, because the remedy is to sign in again and not to change
    // the server settings.
    if (outcome.tokenRefused) {
        showResult(tr("The server did not accept the sign-in, so the test email was not sent. Sign in again or check "
                      "the token source, then try once more. (%1)")
                       .arg(singleLine(outcome.reason)),
                   true);
        return;
    }
    showResult(tr("The test email was not sent: %1").arg(singleLine(outcome.reason)), true);
}

// The colour is set each time, since the label keeps its palette: after a problem in red, the next
// plain message needs the panel's own text colour back.
void SetupPanel::showResult(const QString& text, bool problem)
{
    QPalette colours = m_result->palette();
    colours.setColor(QPalette::WindowText, problem ? QColor(0xb0, 0x1c, 0x1c) : palette().color(QPalette::WindowText));
    m_result->setPalette(colours);
    setNote(m_result, text);
}

// Shows the instructions and returns at once; open() does not wait for an answer, and the box
// deletes itself when closed.
void SetupPanel::explainTryMode()
{
    auto* box = new QMessageBox(QMessageBox::Information, tr("Try Vemko First"),
                                tr("To try Vemko without a mail account, quit it and start it from its source folder "
                                   "with this command:"),
                                QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("setupTryExplanation"));
    box->setInformativeText(
        tr("scripts/run --try\n\nVemko then starts with a sample recipient list and message, in a home folder "
           "of its own, and sends to a mail server on this computer. That server passes nothing on: it keeps "
           "every message as a file in a folder, whose name the command prints, and lists each one in the "
           "terminal. Your own settings are not touched."));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse); // the command, to copy
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The common end of a successful set-up: test accepted, no test to send, or settings completed
// elsewhere. The panel is hidden before done() goes out, so receivers find it already gone from
// the window.
void SetupPanel::finish()
{
    hide();
    Q_EMIT done();
}

void SetupPanel::fitHeight()
{
    // A box layout gives a wrapped label only its one-line minimum once the window runs short of
    // room, and the notes then overlap: asking for the whole height makes the window grow instead.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

// A narrower panel wraps its notes into more lines and needs more height, so the minimum follows
// each resize. It depends on the width alone, so a resize caused by the new minimum height asks
// for the same value again and the process settles.
void SetupPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fitHeight();
}

// Watches the main window, on which installSetupPanel() installs it. While a test is running the
// panel stays, because testEmailFinished() still has to show the outcome. The event is passed on
// and not consumed.
bool SetupPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Set up meanwhile in Preferences: the panel has nothing left to ask.
    if (event->type() == QEvent::WindowActivate && isVisible() && !m_testing && !isNeeded(*m_preferences))
        finish();
    return QFrame::eventFilter(watched, event);
}

// Creates the panel as a child of the window, connects it to the run controller if there is one,
// and places it above the window's content. It is created even when nothing needs setting up, and
// then stays hidden.
SetupPanel* installSetupPanel(MainWindow* window, std::shared_ptr<Preferences> preferences, RunController* run)
{
    auto* panel = new SetupPanel(preferences, window);
    if (run) {
        // The lambda keeps a plain pointer, so the run controller has to live as long as the panel
        // can still start a test.
        panel->setSendTestEmail([run] { run->testEmail(); });
        QObject::connect(run, &RunController::testEmailFinished, panel, &SetupPanel::testEmailFinished);
    }
    // At the top of the window's own column of fields; a window laid out otherwise gets one.
    QWidget* central = window->centralWidget();
    auto* column = central ? qobject_cast<QBoxLayout*>(central->layout()) : nullptr;
    if (column && column->direction() == QBoxLayout::TopToBottom) {
        column->insertWidget(0, panel);
    } else {
        auto* host = new QWidget(window);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->addWidget(panel);
        // The old content is taken out of the window first: setCentralWidget() deletes the widget
        // it replaces, and with it everything the window shows. The stretch of 1 gives the old
        // content the spare height.
        if (central)
            hostLayout->addWidget(window->takeCentralWidget(), 1);
        window->setCentralWidget(host);
    }
    window->putFirstInTabOrder(panel);
    const bool needed = SetupPanel::isNeeded(*preferences);
    panel->setVisible(needed);
    if (needed)
        panel->setFocus(); // the name field, the first thing asked
    // Installed whether or not the panel is visible now, so it also works if the panel is shown
    // later; the filter checks visibility itself.
    window->installEventFilter(panel);
    return panel;
}

// Lists what keeps Vemko from sending and offers to open the preferences at the first problem. It
// returns while the box is still open, so the choice reaches the caller through openPreferencesAt
// alone. An empty list shows nothing.
void showSettingProblems(QWidget* parent, const QList<SettingProblem>& problems,
                         std::function<void(const char* key)> openPreferencesAt)
{
    if (problems.isEmpty())
        return;
    QStringList lines;
    lines << (problems.size() == 1 ? QApplication::translate("SetupPanel", "Vemko cannot send until this is set:")
                                   : QApplication::translate("SetupPanel", "Vemko cannot send until these are set:"));
    for (const SettingProblem& problem : problems)
        lines << QStringLiteral("•  ") + problem.message;
    QApplication::beep();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vemko"), lines.join(QLatin1Char('\n')),
                                QMessageBox::Cancel, parent);
    // The reasons quote the user's own values: plain text, never markup.
    box->setTextFormat(Qt::PlainText);
    QPushButton* open =
        box->addButton(QApplication::translate("SetupPanel", "Open Preferences"), QMessageBox::AcceptRole);
    box->setDefaultButton(open);
    // The pointer is copied and not the text, so the key has to stay valid until the box is
    // closed.
    const char* first = problems.first().key;
    // The callback is moved into the connection because it is needed after this function has
    // returned. It may be empty, and the button then just closes the box.
    QObject::connect(open, &QPushButton::clicked, box, [first, openPreferencesAt = std::move(openPreferencesAt)] {
        if (openPreferencesAt)
            openPreferencesAt(first);
    });
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- The incoming side --------------------------------------------------------------------------

void SetupPanel::addIncoming(QLayout* layout)
{
    // The constructor calls this before the user can edit the address, because findIncoming() uses
    // both the discovery object and the note.
    m_incomingDiscovery = new IncomingServerDiscovery(this);
    m_incomingFound = noteLabel(QStringLiteral("setupIncomingFound"), this);
    layout->addWidget(m_incomingFound);
    connect(m_incomingDiscovery, &IncomingServerDiscovery::finished, this, &SetupPanel::incomingFinished);
}

// Looks for the incoming server of a new domain. The old result is dropped first, so a save made
// before the answer arrives does not store the previous address's server.
void SetupPanel::findIncoming(const QString& address)
{
    m_incoming.reset();
    setNote(m_incomingFound, QString());
    // As for the outgoing side, the table answers at once.
    if (knownProvider(address)) {
        m_incomingDiscovery->cancel();
        incomingFinished(knownIncomingServer(address));
        return;
    }
    // A nameserver set on the outgoing discovery is used for this one too, so both lookups ask the
    // same place.
    if (!m_discovery->nameserver().isNull())
        m_incomingDiscovery->setNameserver(m_discovery->nameserver());
    m_incomingDiscovery->discover(address);
}

// Keeps the answer for saveIncoming() and describes it in the note. A failed search just leaves
// the note hidden, as the incoming server is not asked for in this panel.
void SetupPanel::incomingFinished(const std::optional<IncomingServerSettings>& settings)
{
    m_incoming = settings;
    if (!settings) {
        setNote(m_incomingFound, QString());
        return;
    }
    const QString security = settings->implicitTls ? tr("TLS from the start") : tr("STARTTLS");
    QString note = tr("Incoming mail (IMAP): %1, port %2, %3.")
                       .arg(singleLine(settings->host), QString::number(settings->port), security);
    if (!settings->outsideDomain.isEmpty())
        note += QLatin1Char(' ') + tr("It lies outside %1, so it is not saved; set it in Preferences if you trust it.")
                                       .arg(singleLine(settings->outsideDomain));
    else if (settings->copiesSentMail)
        note += QLatin1Char(' ') + tr("%1 keeps a copy of sent mail by itself.").arg(settings->provider);
    setNote(m_incomingFound, note);
}

// Without an answer, or with a server outside the address's domain, the stored IMAP settings stay
// as they are. The outgoing server's trust box has no effect here.
void SetupPanel::saveIncoming(Preferences& preferences) const
{
    if (!m_incoming || !m_incoming->outsideDomain.isEmpty())
        return;
    preferences.setValue(K::imapServerAddress, m_incoming->host);
    preferences.setValue(K::imapServerPort, m_incoming->port);
    preferences.setValue(K::imapUseSSL, m_incoming->implicitTls);
    // The sense is reversed: a provider that files sent mail by itself turns this off, so that
    // each message is not kept twice.
    preferences.setValue(K::keepSentCopy, !m_incoming->copiesSentMail);
}
