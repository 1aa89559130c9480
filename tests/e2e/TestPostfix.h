#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

/// A Postfix of the test's own: its configuration, queue and log in a throwaway folder, no SMTP
/// listener, relaying everything to the given port on this machine. Its sendmail is reached through
/// a wrapper script that names the configuration (-C). Postfix starts its daemons as root only;
/// elsewhere the test is skipped with the reason.
class TestPostfix
{
public:
    ~TestPostfix()
    {
        if (m_started)
            QProcess::execute(QStringLiteral("/usr/sbin/postfix"),
                              {QStringLiteral("-c"), etc(), QStringLiteral("stop")});
    }

    /// Why this machine cannot run one, or empty.
    static QString unavailable()
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/postfix")))
            return QStringLiteral("Postfix is not installed (scripts/install-deps installs it)");
        if (::geteuid() != 0)
            return QStringLiteral("a private Postfix needs root to start its daemons");
        if (!::getpwnam("postfix"))
            return QStringLiteral("the postfix user is missing");
        return {};
    }

    bool start(int relayPort)
    {
        if (!m_dir.isValid())
            return false;
        // The daemons run as the postfix user and must reach the queue.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(etc());
        QDir().mkpath(path(QStringLiteral("spool")));
        QDir().mkpath(path(QStringLiteral("data")));
        const passwd* postfix = ::getpwnam("postfix");
        if (::chown(QFile::encodeName(path(QStringLiteral("data"))).constData(), postfix->pw_uid, postfix->pw_gid) != 0)
            return false;
        QFile master(QStringLiteral("/etc/postfix/master.cf"));
        if (!master.open(QIODevice::ReadOnly))
            return false;
        // No listener: messages come in by sendmail only.
        QByteArray services = master.readAll();
        services.replace("\nsmtp      inet", "\n#smtp      inet");
        write(QStringLiteral("etc/master.cf"), services);
        write(QStringLiteral("etc/main.cf"), QStringLiteral("compatibility_level = 3.6\n"
                                                            "queue_directory = %1/spool\n"
                                                            "data_directory = %1/data\n"
                                                            "mail_owner = postfix\n"
                                                            "setgid_group = postdrop\n"
                                                            "myhostname = vemko-test.localdomain\n"
                                                            "mydestination =\n"
                                                            "inet_interfaces = loopback-only\n"
                                                            "inet_protocols = ipv4\n"
                                                            "relayhost = [127.0.0.1]:%2\n"
                                                            "smtp_tls_security_level = none\n"
                                                            "alias_maps =\n"
                                                            "alias_database =\n"
                                                            "maillog_file_prefixes = /tmp, %1\n"
                                                            "maillog_file = %1/maillog\n")
                                                 .arg(m_dir.path())
                                                 .arg(relayPort)
                                                 .toUtf8());
        write(QStringLiteral("sendmail"),
              QStringLiteral("#!/bin/sh\nexec /usr/sbin/sendmail -C '%1' \"$@\"\n").arg(etc()).toUtf8());
        QFile::setPermissions(path(QStringLiteral("sendmail")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_started = QProcess::execute(QStringLiteral("/usr/sbin/postfix"),
                                      {QStringLiteral("-c"), etc(), QStringLiteral("start")}) == 0;
        return m_started;
    }

    /// The sendmail that hands messages to this Postfix.
    QString sendmail() const { return path(QStringLiteral("sendmail")); }
    QString log() const
    {
        QFile file(path(QStringLiteral("maillog")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString etc() const { return path(QStringLiteral("etc")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/vemko-postfix-XXXXXX")};
    bool m_started = false;
};
