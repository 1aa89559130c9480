#pragma once

#include <QScopedPointer>
#include <QWidget>
#include <memory>

class Preferences;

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
    Ui::PreferencesWindow& ui() { return *m_ui; }
    /// Shows the window at the tab holding the field of this preference key, with the field
    /// focused; an unknown key just shows the window.
    void focusSetting(const char* key);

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
