#pragma once

#include <QScopedPointer>
#include <QWidget>

#include "SentList.h"

namespace Ui {
class RecipientsWindow;
}

/// The window that lists the sent, refused and uncertain recipients, with the commands that empty
/// the list and that put the refused back into the queue.
class RecipientsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RecipientsWindow(SentRecipientsModel* model, QWidget* parent = nullptr);
    ~RecipientsWindow() override;

    /// Whether the account has an incoming side: without one, Check for Bounces is not offered.
    void setMailboxAvailable(bool available);

Q_SIGNALS:
    void resetRequested();
    void retryRefusedRequested();
    void historyRequested();
    /// The selected people are to go on the do-not-mail list.
    void doNotMailRequested(const QStringList& addresses);
    void checkBouncesRequested();

private:
    void updateCount();

    QScopedPointer<Ui::RecipientsWindow> m_ui;
    SentRecipientsModel* m_model;
};
