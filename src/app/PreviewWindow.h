#pragma once

#include "RunController.h"

#include <QByteArray>
#include <QWidget>
#include <optional>

class MessageBrowser;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTimer;

/// The message one recipient of the queue would get, as their mail reader would show it: built by
/// the run's own request and composed by the code that composes the real message, then read back.
/// Previous and Next step through the queue; edits of the message show after a short pause.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    using Recipient = RunController::Recipient;

    /// Where the preview takes what it shows: whom a Send would mail, the message one of them would
    /// get (built as the run builds it; may raise SettingException), and the page's address.
    struct Source
    {
        std::function<QList<Recipient>()> recipients;
        std::function<DeliveryRequest(const Recipient&)> request;
        std::function<QString()> webPageAddress;
        /// The message's tags that would not do what they seem to, one line each; none when unset.
        std::function<QStringList()> tagProblems = {};
    };

    explicit PreviewWindow(Source source, QWidget* parent = nullptr);

    /// Shows the message again after a short pause, so that typing stays smooth; only while shown.
    void scheduleRefresh();
    /// Shows the message of the current recipient now.
    void refresh();

    /// The recipient shown, if any.
    std::optional<Recipient> currentRecipient() const;
    int currentIndex() const { return m_index; }
    void showRecipient(int index);
    /// The composed message shown: the bytes the run would hand to the server.
    const QByteArray& composed() const { return m_composed; }

    QLabel* fromLabel() const { return m_from; }
    QLabel* toLabel() const { return m_to; }
    QLabel* subjectLabel() const { return m_subject; }
    QLabel* pageLabel() const { return m_page; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* problemLabel() const { return m_problem; }
    /// The line above the message that names the tags written wrong.
    QLabel* tagProblemsLabel() const { return m_tagProblems; }
    MessageBrowser* body() const { return m_body; }
    MessageBrowser* plainAlternative() const { return m_plain; }
    MessageBrowser* pageBody() const { return m_pageBody; }
    /// The line above the view that says which of the shown part's images are not shown.
    QLabel* imagesNotice() const { return m_imagesNotice; }
    QTabWidget* tabs() const { return m_tabs; }
    QListWidget* attachmentList() const { return m_attachments; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* testButton() const { return m_test; }
    /// Whom a Send would mail, one row each; a ticked row is sent by Send This Message to Me.
    QListWidget* recipientList() const { return m_recipientList; }
    /// The recipients ticked in the list, in the queue's order.
    QList<Recipient> tickedRecipients() const;
    /// The most rows that can be ticked: a test is for a look at a few versions, not a second run.
    static constexpr int kMaxTicked = 10;

Q_SIGNALS:
    /// Send This Message to Me, for the recipient shown.
    void testRequested(const RunController::Recipient& recipient);
    /// Send This Message to Me, for the ticked recipients.
    void testsRequested(const QList<RunController::Recipient>& recipients);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearMessage(const QString& problem);
    void showImagesNotice();
    void fillRecipientList();
    void onTickChanged(QListWidgetItem* item);
    void showTicks();

    Source m_source;
    QTimer* m_debounce;
    QList<Recipient> m_recipients;
    int m_index = 0;
    QByteArray m_composed;

    QListWidget* m_recipientList;
    QLabel* m_tickNote;
    QLabel* m_position;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_test;
    QLabel* m_problem;
    QLabel* m_tagProblems;
    QLabel* m_from;
    QLabel* m_to;
    QLabel* m_subject;
    QLabel* m_imagesNotice;
    QTabWidget* m_tabs;
    MessageBrowser* m_body;
    MessageBrowser* m_plain;
    MessageBrowser* m_pageBody;
    std::function<void()> m_showPage; ///< lays the page part out, until its tab is first shown
    QLabel* m_page;
    QListWidget* m_attachments;
    QLabel* m_size;
};
