#pragma once

#include "MailSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

/// The run's progress indicator: a determinate bar during a group run, a spinning indicator
/// otherwise.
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

/// What the run needs of the window the message is written in: the recipient fields, the
/// subject and the bodies, the status line, the progress indicator. The run reads the fields when
/// a person's turn comes and writes the recipient fields as a group run goes on.
class MessageView
{
public:
    virtual ~MessageView() = default;

    virtual QString recipientAddress() const = 0;
    virtual QString recipientName() const = 0;
    virtual void setRecipient(const QString& address, const QString& name) = 0;
    /// The person whose message is under way in a group run, for the recipient fields; the screen
    /// may show a burst of them as its last one, a moment later.
    virtual void showRecipient(const QString& address, const QString& name) = 0;
    virtual QString subject() const = 0;
    /// The message as plain text (lists with their markers, links with their addresses), tags not
    /// yet replaced.
    virtual QString plainText() const = 0;
    /// The message as HTML in the character set of the index, tags not yet replaced; none when the
    /// message cannot be written in it.
    virtual std::optional<QString> html(CharacterSet characterSet) const = 0;
    virtual QString webPageAddress() const = 0;
    /// The attachments' file paths, in the order they are attached.
    virtual QStringList attachments() const = 0;

    virtual void showStatus(const QString& line) = 0;
    virtual ProgressIndicator& progress() = 0;
    /// Empties the message, the subject and the recipient fields (after a completed run, if asked).
    virtual void clearComposition() = 0;
    virtual void alert(const QString& text, const QString& informative) = 0;
    virtual void beep() = 0;
};
