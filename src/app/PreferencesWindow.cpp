#include "PreferencesWindow.h"

#include "AccessTokenSource.h"
#include "AddressBookLoader.h"
#include "EmailAddress.h"
#include "MailingMailbox.h"
#include "SendingHours.h"
#include "SettingException.h"
#include "WindowConventions.h"
#include "ui_PreferencesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>

namespace K = PreferenceKeys;

PreferencesWindow::PreferencesWindow(std::shared_ptr<Preferences> preferences, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::PreferencesWindow)
    , m_preferences(std::move(preferences))
    , m_bookReader(new AddressBookLoader(this))
    , m_bookTyping(new QTimer(this))
{
    m_ui->setupUi(this);
    setGuideSection(this, "preferences");
    bindFields();
    bindServerAndPassword();
    bindDeliveryMethod();
    bindSendingHours();
    bindBrowsing();
    bindMailboxTest();
}

void PreferencesWindow::bindMailboxTest()
{
    connect(m_ui->imapTestButton, &QPushButton::clicked, this, [this] {
        const MailingMailbox mailbox = MailingMailbox::fromPreferences(*m_preferences);
        if (!mailbox.configured()) {
            m_ui->imapTestResult->setText(tr("No IMAP server is set."));
            return;
        }
        m_ui->imapTestButton->setEnabled(false);
        m_ui->imapTestResult->setText(tr("Logging in…"));
        const QPointer<PreferencesWindow> self(this);
        readMailboxAccount(mailbox, *m_preferences, this,
                           [self](const std::optional<ImapAccount>& account, const QString& error) {
                               if (!self)
                                   return;
                               if (!account) {
                                   self->m_ui->imapTestResult->setText(error);
                                   self->m_ui->imapTestButton->setEnabled(true);
                                   return;
                               }
                               testMailboxLogin(*account, self, [self](const QString& text) {
                                   if (!self)
                                       return;
                                   self->m_ui->imapTestResult->setText(text);
                                   self->m_ui->imapTestButton->setEnabled(true);
                               });
                           });
    });
}

QString PreferencesWindow::mailboxTestResult() const
{
    const QString text = m_ui->imapTestResult->text();
    return m_ui->imapTestButton->isEnabled() ? text : QString();
}

namespace {

QString problemName(const char* key)
{
    return QLatin1String(key) + QLatin1String("Problem");
}

} // namespace

QLineEdit* PreferencesWindow::bindText(const char* key)
{
    auto* line = field<QLineEdit>(key);
    if (line)
        connect(line, &QLineEdit::editingFinished, this, [this, line, key] {
            if (!m_loading)
                m_preferences->setValue(key, line->text());
        });
    return line;
}

void PreferencesWindow::bindField(const DelayListSetting& setting)
{
    QLineEdit* line = bindText(setting.key);
    if (!line)
        return;
    line->setPlaceholderText(tr("%1 when empty; none for no new tries").arg(QString::fromLatin1(setting.fallback)));
    // What is wrong with the text is said right under it, in the form's field column.
    auto* problem = new QLabel(line->parentWidget());
    problem->setObjectName(problemName(setting.key));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    QPalette palette = problem->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    problem->setPalette(palette);
    if (auto* form = qobject_cast<QFormLayout*>(line->parentWidget()->layout())) {
        int row = 0;
        QFormLayout::ItemRole role{};
        form->getWidgetPosition(line, &row, &role);
        form->insertRow(row + 1, QString(), problem);
    }
    showProblem(setting.key, QString());
    connect(line, &QLineEdit::editingFinished, this,
            [this, line, setting] { showProblem(setting.key, parseDelayList(line->text(), setting).problem); });
}

void PreferencesWindow::bindField(const IntegerSetting& setting)
{
    auto* box = field<QSpinBox>(setting.key);
    if (!box)
        return;
    // The form gives the range a field offers, within the setting's bounds; a value a run cannot
    // go without keeps the form's "not set" below them.
    box->setMaximum(std::min(box->maximum(), setting.maximum));
    if (!setting.error.name)
        box->setMinimum(std::max(box->minimum(), setting.minimum));
    connect(box, &QSpinBox::valueChanged, this, [this, key = setting.key](int value) {
        if (!m_loading)
            m_preferences->setValue(key, value);
    });
}

void PreferencesWindow::bindField(const BooleanSetting& setting)
{
    if (auto* box = field<QCheckBox>(setting.key))
        connect(box, &QCheckBox::toggled, this, [this, key = setting.key](bool on) {
            if (!m_loading)
                m_preferences->setValue(key, on);
        });
}

void PreferencesWindow::bindChoice(const char* key)
{
    // The lists show the choices in the order of their stored values.
    if (auto* box = field<QComboBox>(key))
        connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) {
            if (!m_loading)
                m_preferences->setValue(key, index);
        });
}

void PreferencesWindow::showText(const char* key, const QString& text)
{
    if (auto* line = field<QLineEdit>(key))
        line->setText(text);
}

void PreferencesWindow::showField(const DelayListSetting& setting)
{
    const QString text = m_preferences->textValue(setting.key);
    showText(setting.key, text);
    showProblem(setting.key, parseDelayList(text, setting).problem);
}

void PreferencesWindow::showField(const IntegerSetting& setting)
{
    if (auto* box = field<QSpinBox>(setting.key))
        box->setValue(setting.error.name ? m_preferences->integerValue(setting.key) : m_preferences->value(setting));
}

void PreferencesWindow::showField(const BooleanSetting& setting)
{
    if (auto* box = field<QCheckBox>(setting.key))
        box->setChecked(m_preferences->value(setting));
}

void PreferencesWindow::showChoice(const char* key, int value)
{
    // A value no choice names shows the first.
    if (auto* box = field<QComboBox>(key))
        box->setCurrentIndex(value >= 0 && value < box->count() ? value : 0);
}

void PreferencesWindow::showProblem(const char* key, const QString& problem)
{
    auto* label = findChild<QLabel*>(problemName(key));
    if (!label)
        return;
    label->setText(problem);
    if (auto* form = qobject_cast<QFormLayout*>(label->parentWidget()->layout()))
        form->setRowVisible(label, !problem.isEmpty());
    else
        label->setVisible(!problem.isEmpty());
}

QString PreferencesWindow::fieldProblem(const char* key) const
{
    const auto* label = findChild<QLabel*>(problemName(key));
    return label && !label->isHidden() ? label->text() : QString();
}

void PreferencesWindow::bindFields()
{
    forEachSetting([this](const auto& setting) { bindField(setting); });
    Ui::PreferencesWindow& ui = *m_ui;
    connect(ui.selectedContentType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            Q_EMIT contentTypeChanged();
    });
    connect(ui.useSSL, &QCheckBox::toggled, this, &PreferencesWindow::updatePlaintextWarning);
    connect(ui.serverAddress, &QLineEdit::textChanged, this, &PreferencesWindow::updatePlaintextWarning);
}

void PreferencesWindow::bindServerAndPassword()
{
    Ui::PreferencesWindow& ui = *m_ui;
    connect(ui.password, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    // The store names the password by user and server: follow a change of either.
    connect(ui.loginUsername, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    connect(ui.serverAddress, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    connect(ui.selectedAuthentication, &QComboBox::currentIndexChanged, this, &PreferencesWindow::updateTokenSource);
    // Stored by name, not by place in the list: the choices are those of AccessTokenSource::Kind.
    ui.oauthTokenSource->addItem(tr("None: sign in with the password"), QStringLiteral("none"));
    ui.oauthTokenSource->addItem(tr("The desktop's online accounts"), QStringLiteral("onlineAccounts"));
    ui.oauthTokenSource->addItem(tr("A command that prints a token"), QStringLiteral("command"));
    ui.oauthTokenSource->addItem(tr("Sign in through the browser"), QStringLiteral("signIn"));
    connect(ui.oauthTokenSource, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            m_preferences->setValue(K::oauthTokenSource, m_ui->oauthTokenSource->currentData());
        updateTokenSource();
    });
    connect(ui.oauthTokenCommand, &QLineEdit::editingFinished, this, &PreferencesWindow::updateTokenSource);
}

void PreferencesWindow::bindDeliveryMethod()
{
    Ui::PreferencesWindow& ui = *m_ui;
    // Stored by name, as the run reads it.
    ui.deliveryMethod->addItem(tr("Vemko's own connection to the SMTP server"), QStringLiteral("smtp"));
    ui.deliveryMethod->addItem(tr("The system's mail program"), QStringLiteral("sendmail"));
    connect(ui.deliveryMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            m_preferences->setValue(K::deliveryMethod, m_ui->deliveryMethod->currentData());
        updateDeliveryMethod();
    });
}

void PreferencesWindow::updateDeliveryMethod()
{
    // The system's mail program knows its own way to the server: ours goes unused.
    const bool sendmail = m_ui->deliveryMethod->currentData().toString() == QLatin1String("sendmail");
    m_ui->serverBox->setEnabled(!sendmail);
    m_ui->sendmailPath->setEnabled(sendmail);
}

void PreferencesWindow::bindSendingHours()
{
    QLineEdit* line = m_ui->sendingHours;
    QPalette palette = m_ui->sendingHoursProblem->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    m_ui->sendingHoursProblem->setPalette(palette);
    connect(line, &QLineEdit::editingFinished, this, [this, line] { showSendingHoursProblem(line->text()); });
}

void PreferencesWindow::showSendingHoursProblem(const QString& text)
{
    QString problem;
    SendingHours::parse(text, &problem);
    showProblem(K::sendingHours, problem);
}

void PreferencesWindow::updateTokenSource()
{
    Ui::PreferencesWindow& ui = *m_ui;
    const QString kind = ui.oauthTokenSource->currentData().toString();
    const bool withToken = kind != defaultTokenSource();
    const auto mechanism = LoginMechanism(ui.selectedAuthentication->currentIndex());
    ui.loginUsername->setEnabled(mechanism != LoginMechanism::None || withToken);
    ui.password->setEnabled(usesPassword(mechanism));
    ui.oauthTokenCommand->setEnabled(kind == QLatin1String("command"));
    QString status;
    if (withToken && !m_loading) {
        if (const std::shared_ptr<AccessTokenSource> source = accessTokenSourceFor(*m_preferences, kind)) {
            const AccessTokenSource::Availability availability = source->availability();
            if (!availability.available)
                status = availability.explanation;
        }
    }
    setPlainText(ui.tokenSourceStatus, status);
    ui.tokenSourceStatus->setVisible(!status.isEmpty());
}

void PreferencesWindow::bindBrowsing()
{
    Ui::PreferencesWindow& ui = *m_ui;
    connect(ui.browseCertificates, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Extra Certificate Authorities"),
                                                          m_ui->trustedCertificatesFile->text(),
                                                          tr("PEM certificates (*.pem *.crt);;All files (*)"));
        if (!file.isEmpty()) {
            m_ui->trustedCertificatesFile->setText(file);
            m_preferences->setValue(K::trustedCertificatesFile, file);
        }
    });
    // A source is one file (vCards, or a CSV/TSV list) or a folder of vCards: two ways to pick it.
    auto* sources = new QMenu(ui.browseAddressBook);
    sources->addAction(tr("Choose a &File…"), this, [this] {
        chooseAddressBook(QFileDialog::getOpenFileName(
            this, tr("Address Book or Recipient List"), m_ui->addressBookPath->text(),
            tr("Contacts and lists (*.vcf *.vcard *.csv *.tsv);;vCards (*.vcf *.vcard);;Recipient lists (*.csv "
               "*.tsv);;All files (*)")));
    });
    sources->addAction(tr("Choose a F&older…"), this, [this] {
        chooseAddressBook(
            QFileDialog::getExistingDirectory(this, tr("Address Book Folder"), m_ui->addressBookPath->text()));
    });
    ui.browseAddressBook->setMenu(sources);
    connect(ui.addressBookPath, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            Q_EMIT addressBookChanged(m_ui->addressBookPath->text());
    });
    // A typed path is read once the typing pauses, so that the result line answers without Enter.
    m_bookTyping->setSingleShot(true);
    m_bookTyping->setInterval(400);
    connect(m_bookTyping, &QTimer::timeout, this, &PreferencesWindow::readAddressBook);
    connect(ui.addressBookPath, &QLineEdit::textEdited, m_bookTyping, qOverload<>(&QTimer::start));
    connect(m_bookReader, &AddressBookLoader::loaded, this, [this](const AddressBook& book, const QString& path) {
        if (path != m_ui->addressBookPath->text())
            return;
        QString line;
        if (book.people().isEmpty() && !book.problems().isEmpty())
            line = book.problems().first();
        else
            line = tr("%n people in %1", nullptr, int(book.people().size()))
                       .arg(tr("%n groups", nullptr, int(book.groups().size())));
        if (!book.people().isEmpty() && !book.problems().isEmpty())
            line += QLatin1Char('\n') +
                    tr("%n entries could not be read; the first: %1", nullptr, int(book.problems().size()))
                        .arg(book.problems().first());
        m_ui->addressBookResult->setText(line);
    });
    connect(ui.buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
}

PreferencesWindow::~PreferencesWindow()
{
    // Closing moves the focus out of a field being edited, which saves it: that has to happen
    // while this is still a PreferencesWindow, not in the QWidget destructor.
    hide();
}

void PreferencesWindow::showEvent(QShowEvent* event)
{
    load();
    QWidget::showEvent(event);
}

void PreferencesWindow::load()
{
    m_loading = true;
    forEachSetting([this](const auto& setting) { showField(setting); });
    Ui::PreferencesWindow& ui = *m_ui;
    const bool authenticating = usesPassword(LoginMechanism(ui.selectedAuthentication->currentIndex()));
    ui.oauthTokenSource->setCurrentIndex(std::max(0, ui.oauthTokenSource->findData(m_preferences->tokenSource())));
    ui.deliveryMethod->setCurrentIndex(std::max(0, ui.deliveryMethod->findData(m_preferences->deliveryMethod())));
    showSendingHoursProblem(ui.sendingHours->text());
    ui.password->clear();
    ui.passwordStatus->clear();
    if (authenticating) {
        try {
            ui.password->setText(m_preferences->getPassword());
        } catch (const SettingException&) {
            // No password stored yet: the field stays empty.
        }
    }
    m_loading = false;
    updateTokenSource();
    updateDeliveryMethod();
    updatePlaintextWarning();
    readAddressBook();
}

void PreferencesWindow::focusSetting(const char* key)
{
    show();
    raise();
    activateWindow();
    QWidget* field = this->field(key);
    if (!field)
        return;
    for (QWidget* page = field; page; page = page->parentWidget()) {
        if (m_ui->tabs->indexOf(page) >= 0) {
            m_ui->tabs->setCurrentWidget(page);
            break;
        }
    }
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
}

QLineEdit* PreferencesWindow::passwordField() const
{
    return m_ui->password;
}

QString PreferencesWindow::passwordStatus() const
{
    return m_ui->passwordStatus->text();
}

QString PreferencesWindow::plaintextWarning() const
{
    return m_ui->plaintextWarning->isHidden() ? QString() : m_ui->plaintextWarning->text();
}

void PreferencesWindow::chooseAddressBook(const QString& path)
{
    if (path.isEmpty())
        return;
    m_ui->addressBookPath->setText(path);
    m_preferences->setValue(K::addressBookPath, path);
    Q_EMIT addressBookChanged(path);
    readAddressBook();
}

void PreferencesWindow::readAddressBook()
{
    m_bookTyping->stop();
    const QString path = m_ui->addressBookPath->text();
    m_ui->addressBookResult->setText(path.isEmpty() ? QString() : tr("Reading…"));
    if (!path.isEmpty())
        m_bookReader->load(path);
}

QString PreferencesWindow::addressBookResult() const
{
    const QString text = m_ui->addressBookResult->text();
    return text == tr("Reading…") ? QString() : text;
}

void PreferencesWindow::updatePlaintextWarning()
{
    const QString server = m_ui->serverAddress->text().trimmed();
    const bool visible = !m_ui->useSSL->isChecked() && !server.isEmpty() && !isThisMachine(server);
    m_ui->plaintextWarning->setText(
        visible ? tr("Without SSL/TLS the password and every message travel unencrypted to %1.").arg(server)
                : QString());
    m_ui->plaintextWarning->setVisible(visible);
}

void PreferencesWindow::savePassword()
{
    if (m_loading || m_ui->password->text().isEmpty())
        return;
    if (m_preferences->setPassword(m_ui->password->text()))
        m_ui->passwordStatus->setText(tr("The password is kept in the desktop's credential store."));
    else
        m_ui->passwordStatus->setText(
            tr("No credential store (Secret Service or KWallet) can be reached, so the password was not saved. "
               "Vemko never writes it anywhere in the clear; start your desktop's keyring and enter it again."));
}
