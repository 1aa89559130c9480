#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

/// The run's progress indicator as deliveries and the mailing loop drive it: a determinate bar
/// during a group run, a spinning indicator otherwise.
class ProgressIndicator
{
public:
    enum class Style
    {
        Bar,
        Spinning
    };

    virtual ~ProgressIndicator() = default;
    virtual void setStyle(Style style) = 0;
    virtual void setIndeterminate(bool indeterminate) = 0;
    virtual void setMinValue(double value) = 0;
    virtual void setMaxValue(double value) = 0;
    virtual double maxValue() const = 0;
    virtual void setDoubleValue(double value) = 0;
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
};

/// A button whose title tells the run state ("Send" or "Stop").
class TitledButton
{
public:
    virtual ~TitledButton() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
};

/// What a delivery object needs of the mailing controller: the settings and fields of the message
/// under way, the bodies, the attachments, the status line, and the loop's next step. The getters
/// of required values raise SettingException.
class DeliveryController
{
public:
    virtual ~DeliveryController() = default;

    virtual void statusMsg(const QString& message) = 0;

    virtual QString getTo() const = 0;
    virtual QString getToName() const = 0;
    virtual QString getSubject() const = 0;
    virtual QString getFrom() const = 0;
    virtual QString getFromName() const = 0;
    virtual int getSelectedContentType() const = 0;
    virtual int getSelectedCharacterSet() const = 0;
    virtual int getSelectedLoginMechanism() const = 0;
    virtual bool useSSL() const = 0;
    virtual QString getServer() const = 0;
    virtual int getPort() const = 0;
    virtual int completionAction() const = 0;
    virtual QString getUsername() const = 0;
    virtual QString getPassword() const = 0;
    /// Extra certificate authorities (PEM) to trust for the server, if any.
    virtual std::optional<QString> trustedCertificatesFile() const = 0;

    virtual QString getMessage() const = 0;
    virtual std::optional<QString> getHTMLMessage() const = 0;
    virtual std::optional<QString> getWebPageOrFileContents() const = 0;
    /// The attachments' file paths, in the order they are attached.
    virtual const QStringList& getAttachments() const = 0;

    /// True while a people queue is present (a group run, or a group queued for one).
    virtual bool getPeople() const = 0;
    virtual ProgressIndicator& getSpinner() = 0;
    virtual TitledButton& getSendButton() = 0;

    /// Records an address whose message the server accepted.
    virtual void addRecipient(const QString& address) = 0;
    /// Stops the run: the message under way finishes, no further one starts.
    virtual void abort() = 0;
    /// Starts the next person's message; false when the run is over.
    virtual bool sendMember() = 0;
    /// Clears the composition fields (completion action 2).
    virtual void reset() = 0;
    /// The system's alert sound.
    virtual void beep() = 0;
    /// Ends the application through its normal termination (completion action 1).
    virtual void terminate() = 0;
    /// An exchange has begun or ended; the controller allows one open exchange at a time.
    virtual void exchangeStarted() = 0;
    virtual void exchangeEnded() = 0;
};

/// One message's delivery. It composes the message for the recipient now in the controller's
/// fields, starts the exchange and returns; it reports every stage through the controller, calls
/// `sendMember` when its connection has ended, and frees itself after its last notification.
class Delivery
{
public:
    virtual ~Delivery() = default;
    virtual void sendMail(DeliveryController& controller) = 0;
    /// A plain-text message to the sender's own address, outside any run. A setting exception
    /// while preparing it passes on to the caller; the object then frees itself.
    virtual void sendEmailNotification(DeliveryController& controller, const QString& message,
                                       const QString& subject) = 0;
};

/// Makes the delivery object for one message. Nobody holds the object it returns: it frees itself.
using DeliveryFactory = std::function<Delivery*()>;
