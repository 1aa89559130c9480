#include "PreferencesWindow.h"

#include "EmailAddress.h"
#include "Preferences.h"
#include "SettingException.h"
#include "ui_PreferencesWindow.h"

#include <QFileDialog>
#include <QMenu>
#include <QShowEvent>

namespace K = PreferenceKeys;

PreferencesWindow::PreferencesWindow(std::shared_ptr<Preferences> preferences, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(new Ui::PreferencesWindow)
    , m_preferences(std::move(preferences))
{
    m_ui->setupUi(this);
    bindFields();
    bindServerAndPassword();
    bindBrowsing();
}

void PreferencesWindow::bindFields()
{
    // Each field writes its preference as soon as it changes, but not while the window loads them.
    Ui::PreferencesWindow& ui = *m_ui;
    const auto text = [this](QLineEdit* field, const char* key) {
        connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
            if (!m_loading)
                m_preferences->setValue(key, field->text());
        });
    };
    text(ui.senderEmail, K::senderEmail);
    text(ui.senderName, K::senderName);
    text(ui.defaultRecipientEmail, K::defaultRecipientEmail);
    text(ui.defaultRecipientName, K::defaultRecipientName);
    text(ui.serverAddress, K::serverAddress);
    text(ui.loginUsername, K::loginUsername);
    text(ui.trustedCertificatesFile, K::trustedCertificatesFile);
    text(ui.addressBookPath, K::addressBookPath);
    text(ui.retryDelays, K::retryDelays);

    const auto choice = [this](QComboBox* box, const char* key) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) {
            if (!m_loading)
                m_preferences->setValue(key, index);
        });
    };
    choice(ui.selectedContentType, K::selectedContentType);
    connect(ui.selectedContentType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            Q_EMIT contentTypeChanged();
    });
    choice(ui.selectedCharacterSet, K::selectedCharacterSet);
    choice(ui.selectedAuthentication, K::selectedAuthentication);
    // The list shows "nothing, quit, clear" in the order of the stored values 0, 1, 2.
    choice(ui.completionAction, K::completionAction);

    const auto flag = [this](QCheckBox* box, const char* key) {
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (!m_loading)
                m_preferences->setValue(key, on);
        });
    };
    flag(ui.useSSL, K::useSSL);
    flag(ui.wholeGroup, K::wholeGroup);
    flag(ui.plainTextAlternative, K::plainTextAlternative);
    flag(ui.personalizeSubject, K::personalizeSubject);
    flag(ui.continueAfterRefusal, K::continueAfterRefusal);
    flag(ui.confirmGroupSend, K::confirmGroupSend);
    flag(ui.reuseConnection, K::reuseConnection);

    const auto number = [this](QSpinBox* box, const char* key) {
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) {
            if (!m_loading)
                m_preferences->setValue(key, value);
        });
    };
    number(ui.pauseSeconds, K::pauseSeconds);
    number(ui.messagesPerHour, K::messagesPerHour);
    number(ui.webPageSizeLimitMB, K::webPageSizeLimitMB);
    connect(ui.useSSL, &QCheckBox::toggled, this, &PreferencesWindow::updatePlaintextWarning);
    connect(ui.serverAddress, &QLineEdit::textChanged, this, &PreferencesWindow::updatePlaintextWarning);
}

void PreferencesWindow::bindServerAndPassword()
{
    Ui::PreferencesWindow& ui = *m_ui;
    connect(ui.serverPort, &QSpinBox::valueChanged, this, [this](int port) {
        if (!m_loading)
            m_preferences->setValue(K::serverPort, port);
    });
    connect(ui.password, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    // The store names the password by user and server: follow a change of either.
    connect(ui.loginUsername, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    connect(ui.serverAddress, &QLineEdit::editingFinished, this, &PreferencesWindow::savePassword);
    connect(ui.selectedAuthentication, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_ui->loginUsername->setEnabled(index != 0);
        m_ui->password->setEnabled(index != 0);
    });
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
    Ui::PreferencesWindow& ui = *m_ui;
    ui.senderEmail->setText(m_preferences->textValue(K::senderEmail));
    ui.senderName->setText(m_preferences->textValue(K::senderName));
    ui.defaultRecipientEmail->setText(m_preferences->textValue(K::defaultRecipientEmail));
    ui.defaultRecipientName->setText(m_preferences->textValue(K::defaultRecipientName));
    ui.serverAddress->setText(m_preferences->textValue(K::serverAddress));
    ui.loginUsername->setText(m_preferences->textValue(K::loginUsername));
    ui.trustedCertificatesFile->setText(m_preferences->textValue(K::trustedCertificatesFile));
    ui.addressBookPath->setText(m_preferences->addressBookPath());
    // The lists show the choices in the order of their stored values; a value no choice names shows
    // the first.
    ui.selectedContentType->setCurrentIndex(qBound(0, int(m_preferences->getSelectedContentType()), 1));
    ui.selectedCharacterSet->setCurrentIndex(qBound(0, int(m_preferences->getSelectedCharacterSet()), 3));
    ui.selectedAuthentication->setCurrentIndex(qBound(0, int(m_preferences->getSelectedLoginMechanism()), 3));
    const int action = int(m_preferences->completionAction());
    ui.completionAction->setCurrentIndex(action == 1 || action == 2 ? action : 0);
    ui.useSSL->setChecked(m_preferences->useSSL());
    ui.wholeGroup->setChecked(m_preferences->wholeGroup());
    ui.plainTextAlternative->setChecked(m_preferences->plainTextAlternative());
    ui.personalizeSubject->setChecked(m_preferences->personalizeSubject());
    ui.continueAfterRefusal->setChecked(m_preferences->continueAfterRefusal());
    ui.confirmGroupSend->setChecked(m_preferences->confirmGroupSend());
    ui.reuseConnection->setChecked(m_preferences->reuseConnection());
    ui.retryDelays->setText(m_preferences->textValue(K::retryDelays));
    ui.pauseSeconds->setValue(m_preferences->pauseSeconds());
    ui.messagesPerHour->setValue(m_preferences->messagesPerHour());
    ui.webPageSizeLimitMB->setValue(m_preferences->webPageSizeLimitMB());
    ui.serverPort->setValue(qBound(0, m_preferences->integerValue(K::serverPort), 65365));
    const bool authenticating = ui.selectedAuthentication->currentIndex() != 0;
    ui.loginUsername->setEnabled(authenticating);
    ui.password->setEnabled(authenticating);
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
    updatePlaintextWarning();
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
