#pragma once

#include "LocalizedStrings.h"

#include <QByteArray>
#include <QString>
#include <exception>

/// Raised by a validating getter when a required setting is missing or out of range: a name that
/// identifies the value (e.g. "NoServer") and a localized reason naming the field to fill in.
class SettingException : public std::exception
{
public:
    SettingException(QString name, QString reason)
        : m_name(std::move(name))
        , m_reason(std::move(reason))
        , m_what((m_name + QStringLiteral(": ") + m_reason).toUtf8())
    {
    }

    const QString& name() const { return m_name; }
    const QString& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.constData(); }
    /// The line the status line and the log show: "Error (NoServer): …".
    QString statusLine() const
    {
        return fillPlaceholders(localizedString(QT_TRANSLATE_NOOP("LocalizedStrings", "Error (%@): %@")),
                                {m_name, m_reason});
    }

private:
    QString m_name;
    QString m_reason;
    QByteArray m_what;
};
