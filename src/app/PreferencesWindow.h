#pragma once

#include <QScopedPointer>
#include <QWidget>
#include <memory>

class Preferences;
class QLineEdit;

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

Q_SIGNALS:
    /// The address book's source was changed here.
    void addressBookChanged(const QString& path);
    /// The message format was changed here.
    void contentTypeChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bindFields();
    void bindServerAndPassword();
    void bindBrowsing();
    void savePassword();
    void updatePlaintextWarning();
    void chooseAddressBook(const QString& path);

    QScopedPointer<Ui::PreferencesWindow> m_ui;
    std::shared_ptr<Preferences> m_preferences;
    bool m_loading = false;
};
