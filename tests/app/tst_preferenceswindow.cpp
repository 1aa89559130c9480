#include "ControllerFixture.h"
#include "FakeDelivery.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "PreferencesWindow.h"
#include "SettingsCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

namespace K = PreferenceKeys;

namespace {

// The field each kind of preference is edited in: the texts in a line.
template<class S>
struct FieldOf
{
    using Type = QLineEdit;
};
template<>
struct FieldOf<IntegerSetting>
{
    using Type = QSpinBox;
};
template<>
struct FieldOf<BooleanSetting>
{
    using Type = QCheckBox;
};
template<class Enum>
struct FieldOf<ChoiceSetting<Enum>>
{
    using Type = QComboBox;
};

/// Enters a value as a user would: typing ends with leaving the field.
void enter(QWidget* field, const QVariant& value)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(value.toString());
        Q_EMIT line->editingFinished();
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        spin->setValue(value.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(field)) {
        check->setChecked(value.toBool());
    } else if (auto* box = qobject_cast<QComboBox*>(field)) {
        box->setCurrentIndex(value.toInt());
    }
}

QVariant shown(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        return spin->value();
    if (auto* check = qobject_cast<QCheckBox*>(field))
        return check->isChecked();
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentIndex();
    return {};
}

} // namespace

class TestPreferencesWindow : public ControllerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpController(QStringLiteral("Me Myself")); }
    void cleanup() { tearDownController(); }

    // Every preference but the legacy password, the token source and the File menu's recent lists has a field named
    // after its key, of its kind.
    void everyPreferenceHasItsField()
    {
        const PreferencesWindow window(m_prefs);
        QStringList without;
        forEachSetting([&](const auto& setting) {
            if (!window.field<typename FieldOf<std::decay_t<decltype(setting)>>::Type>(setting.key))
                without << QLatin1String(setting.key);
        });
        // The token source is a list stored by its choices' names, bound by the window itself.
        QCOMPARE(without, (QStringList{K::loginPassword, K::oauthTokenSource, K::recentRecipientLists,
                                       K::recentTemplates, K::deliveryMethod}));
    }

    // A value entered in the window is in the file at once, in its stored form; a window opened
    // on that file shows it again.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("entered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("sender address") << K::senderEmail << QVariant("ann@example.org") << "ann@example.org";
        QTest::newRow("default recipient name") << K::defaultRecipientName << QVariant("Smith, John") << "Smith, John";
        QTest::newRow("port") << K::serverPort << QVariant(587) << "587";
        QTest::newRow("TLS") << K::useSSL << QVariant(true) << "true";
        QTest::newRow("character set") << K::selectedCharacterSet << QVariant(3) << "3";
        QTest::newRow("completion") << K::completionAction << QVariant(2) << "2";
        QTest::newRow("plain text") << K::selectedContentType << QVariant(1) << "1";
        QTest::newRow("address book") << K::addressBookPath << QVariant("/srv/cards") << "/srv/cards";
        QTest::newRow("certificates") << K::trustedCertificatesFile << QVariant("/etc/ca.pem") << "/etc/ca.pem";
        QTest::newRow("retry delays") << K::retryDelays << QVariant("1m; 90s") << "1m; 90s";
        QTest::newRow("pause") << K::pauseSeconds << QVariant(12) << "12";
        QTest::newRow("per hour") << K::messagesPerHour << QVariant(90) << "90";
        QTest::newRow("page limit") << K::webPageSizeLimitMB << QVariant(25) << "25";
        QTest::newRow("confirm off") << K::confirmGroupSend << QVariant(false) << "false";
        QTest::newRow("plain alternative off") << K::plainTextAlternative << QVariant(false) << "false";
        QTest::newRow("reuse") << K::reuseConnection << QVariant(true) << "true";
        QTest::newRow("whole group") << K::wholeGroup << QVariant(true) << "true";
    }
    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, entered);
        QFETCH(QString, stored);
        const QByteArray latin = key.toLatin1();
        {
            PreferencesWindow window(m_prefs);
            window.show();
            enter(window.field(latin.constData()), entered);
        }
        QCOMPARE(QSettings(m_prefsFile, QSettings::IniFormat).value(key).toString(), stored);

        // A window of its own over preferences of their own, as after a restart.
        auto reopened = std::make_shared<Preferences>(m_prefsFile, nullptr);
        PreferencesWindow again(reopened);
        again.show();
        QCOMPARE(shown(again.field(latin.constData())), entered);
    }

    // Hours that cannot be read are said under the field, and Send says so rather than send at
    // any hour.
    void unusableSendingHours()
    {
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->focusSetting(K::sendingHours);
        auto* field = window->field<QLineEdit>(K::sendingHours);
        enter(field, QStringLiteral("weekdays"));
        QVERIFY(!window->fieldProblem(K::sendingHours).isEmpty());
        m_controller->mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        m_controller->send();
        QTRY_VERIFY2(m_statuses.join(QLatin1Char('\n')).contains(QStringLiteral("BadSendingHours")),
                     qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QVERIFY(FakeDelivery::open.isEmpty());
        enter(field, QStringLiteral("Mon-Fri 09:00-17:00"));
        QCOMPARE(window->fieldProblem(K::sendingHours), QString());
    }

    // The system's mail program in place of the server: stored by name, the server's fields off.
    void theMailProgramTakesTheServersPlace()
    {
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->focusSetting(K::sendmailPath);
        auto* method = window->findChild<QComboBox*>(QStringLiteral("deliveryMethod"));
        QVERIFY(method);
        QVERIFY(!window->field(K::sendmailPath)->isEnabled());
        method->setCurrentIndex(method->findData(QStringLiteral("sendmail")));
        QCOMPARE(m_prefs->deliveryMethod(), QStringLiteral("sendmail"));
        QVERIFY(!window->field(K::serverAddress)->isEnabled());
        QVERIFY(window->field(K::sendmailPath)->isEnabled());
        PreferencesWindow again(m_prefs);
        again.load();
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("deliveryMethod"))->currentData().toString(),
                 QStringLiteral("sendmail"));
        QVERIFY(!again.field(K::serverAddress)->isEnabled());

        const QString folder =
            qEnvironmentVariable("VEMKO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        window->field(K::messagesPerDay)->setFocus();
        window->resize(window->sizeHint());
        QVERIFY(window->grab().save(folder + QStringLiteral("/preferences-mail-program.png")));
        window->focusSetting(K::sendingHours);
        QVERIFY(window->grab().save(folder + QStringLiteral("/preferences-sending-hours.png")));
    }

    // Waits that cannot be used are said under the field, and Send names them too, without a
    // message going out with no retries.
    void unusableRetryDelays()
    {
        PreferencesWindow* window = m_controller->preferencesWindow();
        window->focusSetting(K::retryDelays);
        auto* field = window->field<QLineEdit>(K::retryDelays);
        QVERIFY(field->placeholderText().startsWith(QStringLiteral("60, 300, 900 when empty")));
        QCOMPARE(window->fieldProblem(K::retryDelays), QString());
        enter(field, QStringLiteral("60, soon"));
        QCOMPARE(m_prefs->textValue(K::retryDelays), QStringLiteral("60, soon"));
        const QString problem = window->fieldProblem(K::retryDelays);
        QVERIFY2(problem.startsWith(QStringLiteral("'soon' is not a wait")), qPrintable(problem));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("retryDelaysProblem"))->isVisible());
        window->close();
        // Opened again, the window shows what is wrong with the stored text at once.
        window->show();
        QCOMPARE(window->fieldProblem(K::retryDelays), problem);

        m_controller->mainWindow()->setRecipient(QStringLiteral("solo@example.org"), QStringLiteral("Solo"));
        m_controller->send();
        auto* box = m_controller->mainWindow()->findChild<QMessageBox*>();
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("The 'Retry After:' preference value cannot be used: ") + problem),
                 qPrintable(box->text()));
        QVERIFY(FakeDelivery::open.isEmpty());
        QTRY_VERIFY2(m_statuses.join(QLatin1Char('\n')).contains(QStringLiteral("BadRetryDelays")),
                     qPrintable(m_statuses.join(QLatin1Char('\n'))));
        QVERIFY(FakeDelivery::open.isEmpty());
        box->close();

        enter(field, QStringLiteral("none"));
        QCOMPARE(window->fieldProblem(K::retryDelays), QString());
        QVERIFY(!window->findChild<QLabel*>(QStringLiteral("retryDelaysProblem"))->isVisible());
        QVERIFY(settingProblems(*m_prefs).isEmpty());
        QCOMPARE(m_prefs->retryDelays(), QList<int>{});
        enter(field, QString());
        QCOMPARE(m_prefs->retryDelays(), QList<int>({60, 300, 900}));
    }
};

QTEST_MAIN(TestPreferencesWindow)
#include "tst_preferenceswindow.moc"
