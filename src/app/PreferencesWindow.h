#pragma once

#include "Preferences.h"

#include <QScopedPointer>
#include <QWidget>
#include <memory>

class AddressBookLoader;
class QLineEdit;
class QTimer;

namespace Ui {
class PreferencesWindow;
}

/// Edits every preference the application reads. Each change is written at once; the password
/// goes only to the desktop's credential store, and the window says plainly when there is none.
class PreferencesWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreferencesWindow(std::shared_ptr<Preferences> preferences, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    /// Shows the stored values.
    void load();
    /// Shows the window at the tab holding the field of this preference key, with the field
    /// focused; an unknown key just shows the window.
    void focusSetting(const char* key);

    /// The field that edits the preference of this key (each is named after its key), if any.
    template<class Field = QWidget>
    Field* field(const char* key) const
    {
        return findChild<Field*>(QLatin1String(key));
    }
    /// The password, which goes to the credential store rather than to a key.
    QLineEdit* passwordField() const;
    /// What became of the password typed last: kept in the store, or not saved.
    QString passwordStatus() const;
    /// The warning that the password and the messages would travel unencrypted; empty while
    /// none is shown.
    QString plaintextWarning() const;
    /// What is wrong with the value in the field of this key, as shown under it; empty while
    /// nothing is.
    QString fieldProblem(const char* key) const;
    /// What the incoming mail Test said last; empty while it runs or before.
    QString mailboxTestResult() const;
    /// What reading the address book's source found ("152 people in 4 groups") or why it cannot
    /// be read; empty while it is being read.
    QString addressBookResult() const;

Q_SIGNALS:
    /// The address book's source was changed here.
    void addressBookChanged(const QString& path);
    /// The message format was changed here.
    void contentTypeChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Each field is named after its key and edits it as its kind says: bindField connects it, so
    // that a change is written at once (but not while the window loads), and showField loads it.
    QLineEdit* bindText(const char* key);
    void bindField(const RequiredTextSetting& setting) { bindText(setting.key); }
    void bindField(const TextSetting& setting) { bindText(setting.key); }
    void bindField(const DefaultedTextSetting& setting) { bindText(setting.key); }
    void bindField(const DelayListSetting& setting);
    void bindField(const IntegerSetting& setting);
    void bindField(const BooleanSetting& setting);
    template<class Enum>
    void bindField(const ChoiceSetting<Enum>& setting)
    {
        bindChoice(setting.key);
    }
    void bindChoice(const char* key);
    void showText(const char* key, const QString& text);
    void showField(const RequiredTextSetting& setting) { showText(setting.key, m_preferences->textValue(setting.key)); }
    void showField(const TextSetting& setting) { showText(setting.key, m_preferences->textValue(setting.key)); }
    void showField(const DefaultedTextSetting& setting) { showText(setting.key, m_preferences->value(setting)); }
    void showField(const DelayListSetting& setting);
    void showField(const IntegerSetting& setting);
    void showField(const BooleanSetting& setting);
    template<class Enum>
    void showField(const ChoiceSetting<Enum>& setting)
    {
        showChoice(setting.key, static_cast<int>(m_preferences->value(setting)));
    }
    void showChoice(const char* key, int value);
    void showProblem(const char* key, const QString& problem);

    void bindFields();
    void bindServerAndPassword();
    void bindBrowsing();
    /// The incoming side's Test: logs in with the stored settings and the account's password.
    void bindMailboxTest();
    /// The delivery method, a list stored by its choices' names; the SMTP server's fields go unused
    /// while the system's mail program is chosen.
    void bindDeliveryMethod();
    void updateDeliveryMethod();
    /// Says under the field what keeps its text from being sending hours.
    void bindSendingHours();
    void showSendingHoursProblem(const QString& text);
    void savePassword();
    void updatePlaintextWarning();
    /// The fields an account's token source needs, and whether it can work on this desktop.
    void updateTokenSource();
    void chooseAddressBook(const QString& path);
    void readAddressBook();

    QScopedPointer<Ui::PreferencesWindow> m_ui;
    std::shared_ptr<Preferences> m_preferences;
    bool m_loading = false;
    AddressBookLoader* m_bookReader; // owned by this window
    QTimer* m_bookTyping;            // owned by this window
};
