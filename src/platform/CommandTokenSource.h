#pragma once

#include "AccessTokenSource.h"

#include <QPointer>
#include <QString>

class QProcess;

/// Access tokens from a program the user names (an OAuth2 helper): the program and its arguments
/// are split as a shell would split them but run without one, and the first line of its standard
/// output is the token. It runs afresh for each fetch, so a helper that refreshes tokens itself is
/// asked every time; one that does not answer within the deadline is ended.
class CommandTokenSource : public AccessTokenSource
{
public:
    explicit CommandTokenSource(QString command);
    ~CommandTokenSource() override;

    Kind kind() const override { return Kind::Command; }
    Availability availability() const override;
    void fetch(std::chrono::milliseconds deadline, std::function<void(const Answer&)> done) override;
    void forget() override {}

    /// The longest a run of the program may take (30 s); a fetch's own deadline may be shorter.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

private:
    QString m_command;
    std::chrono::milliseconds m_deadline{std::chrono::seconds(30)};
    QPointer<QProcess> m_running;
};
