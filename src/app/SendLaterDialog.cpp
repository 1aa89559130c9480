/*
 * Builds a small form that asks for a date and time, offers a default a little ahead of `now`, and
 * hands the choice back through when(). `now` comes from the caller and serves as the earliest
 * time, the base of the default and the moment the zone's offset is taken for. The dialog stores
 * and sends nothing itself: it ends accepted or rejected, and the caller reads when() afterwards.
 */
#include "SendLaterDialog.h"

#include "SingleLine.h"
#include "WindowConventions.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

SendLaterDialog::SendLaterDialog(const QString& subject, const QDateTime& now, QWidget* parent)
    : QDialog(parent)
    , m_when(new QDateTimeEdit(this))
    , m_zone(new QLabel(this))
{
    setWindowTitle(tr("Send Later"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    setPlainText(intro, subject.isEmpty() ? tr("When is the mailing to go?")
                                          : tr("When is '%1' to go?").arg(singleLine(subject, 80)));
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    m_when->setObjectName(QStringLiteral("sendLaterWhen"));
    m_when->setCalendarPopup(true);
    m_when->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_when->setAccessibleName(tr("Date and time to send at"));
    // The minimum stays at `now` as passed in and does not move on while the dialog is open. It is
    // set before the default below, and Qt raises an earlier value to it.
    m_when->setMinimumDateTime(now);
    // The next full hour, at least a few minutes away: a time people pick.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    // At 14:20 the next hour is 2400 seconds away, so 15:00 is offered. At 14:53 it is 420 seconds
    // away, under the 600 wanted, so 16:00 is offered. addSecs() carries over midnight: 23:20
    // gives 00:00 of the next day.
    m_when->setDateTime(hour.addSecs(now.secsTo(hour.addSecs(3600)) < 600 ? 7200 : 3600));
    auto* whenLabel = new QLabel(tr("&Send at:"), this);
    whenLabel->setBuddy(m_when);
    form->addRow(whenLabel, m_when);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    setPlainText(
        m_zone,
        tr("Time zone: %1 (%2)").arg(QString::fromUtf8(zone.id()), zone.displayName(now, QTimeZone::OffsetName)));
    m_zone->setObjectName(QStringLiteral("sendLaterZone"));
    form->addRow(QString(), m_zone);
    layout->addLayout(form);
    auto* note = new QLabel(this);
    note->setWordWrap(true);
    setPlainText(note, tr("The message, the recipients and the settings are kept as they are now. Vemko sends "
                          "it when the time comes while it runs, and asks at its next start if it was not running."));
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A new text leaves the button its accept role, so accepted() still fires for it.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Send &Later"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QDateTime SendLaterDialog::when() const
{
    return m_when->dateTime();
}

void SendLaterDialog::setWhen(const QDateTime& when)
{
    m_when->setDateTime(when);
}
