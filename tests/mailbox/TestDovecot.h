#pragma once

#include <QByteArrayList>
#include <QDirIterator>
#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

/// A Dovecot IMAP server of the test's own: its configuration, users, certificates (the test CA's,
/// from scripts/make-test-certs) and mail in a throwaway folder, listening on loopback ports chosen
/// at start, with STARTTLS on one and implicit TLS on the other. It runs in the foreground as the
/// test's child and ends with it. Dovecot refuses to run its login and mail processes as root: under
/// root they run as the package's own dovecot and dovenull users, else as the test's user.
class TestDovecot
{
public:
    static constexpr const char* User = "ada@example.org";
    static constexpr const char* Password = "imap secret";
    /// An account that signs in with an OAuth2 access token: XOAUTH2 and OAUTHBEARER hand the token
    /// to the passdb as the password, so a fixed token stands in for a provider's check of it.
    static constexpr const char* TokenUser = "grace@example.org";
    static constexpr const char* Token = "ya29.test-access-token";

    /// The test CA and its certificates (scripts/make-test-certs) in the folder, for start().
    static bool makeCertificates(const QString& folder)
    {
        return QProcess::execute(qEnvironmentVariable("VEMKO_SOURCE_DIR") + QStringLiteral("/scripts/make-test-certs"),
                                 {folder}) == 0;
    }

    /// Whether Dovecot is installed; a test without it is skipped with the reason.
    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("dovecot"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }

    /// Starts the server with the given certificate pair from the certificates folder ("good",
    /// "wronghost", ...); false with the reason in error() when it does not come up.
    bool start(const QString& certificates, const QString& certificate = QStringLiteral("good"))
    {
        // Under /tmp, readable on the way down: the mail processes run as another user under root.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vemko-dovecot-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("no temporary folder"));
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
        m_starttlsPort = freePort();
        m_implicitPort = freePort();

        const bool root = ::geteuid() == 0;
        uid_t mailUid = ::geteuid();
        gid_t mailGid = ::getegid();
        QString internalUser = userName(::geteuid());
        QString loginUser = internalUser;
        if (root) {
            const passwd* dovecot = ::getpwnam("dovecot");
            if (!dovecot || !::getpwnam("dovenull"))
                return fail(QStringLiteral("the dovecot and dovenull users are missing"));
            mailUid = dovecot->pw_uid;
            mailGid = dovecot->pw_gid;
            internalUser = QStringLiteral("dovecot");
            loginUser = QStringLiteral("dovenull");
        }
        const QString mail = path(QStringLiteral("mail"));
        QDir().mkpath(mail);
        QDir().mkpath(path(QStringLiteral("state")));
        ::chown(QFile::encodeName(mail).constData(), mailUid, mailGid);

        write(QStringLiteral("users"),
              QByteArray(User) + ":{PLAIN}" + Password + '\n' + TokenUser + ":{PLAIN}" + Token + '\n');
        write(QStringLiteral("dovecot.conf"),
              QStringLiteral("protocols = imap\n"
                             "listen = 127.0.0.1\n"
                             "base_dir = %1/run\n"
                             "state_dir = %1/state\n"
                             "instance_name = vemko-test-%2\n"
                             "default_internal_user = %3\n"
                             "default_internal_group = %3\n"
                             "default_login_user = %4\n"
                             "first_valid_uid = 1\n"
                             "log_path = %1/dovecot.log\n"
                             "ssl = required\n"
                             "ssl_cert = <%5/%6.pem\n"
                             "ssl_key = <%5/%6.key\n"
                             "auth_mechanisms = plain login xoauth2 oauthbearer\n"
                             "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/users\n}\n"
                             "userdb {\n  driver = static\n  args = uid=%7 gid=%8 home=%1/mail/%u\n}\n"
                             "mail_location = maildir:~/Maildir\n"
                             "mail_save_crlf = yes\n"
                             "namespace inbox {\n  inbox = yes\n%9}\n"
                             "service imap-login {\n  chroot =\n"
                             "  inet_listener imap {\n    address = 127.0.0.1\n    port = %10\n  }\n"
                             "  inet_listener imaps {\n    address = 127.0.0.1\n    port = %11\n    ssl = yes\n  }\n}\n"
                             "service anvil {\n  chroot =\n}\n"
                             "service auth {\n  user = $default_internal_user\n}\n"
                             "service auth-worker {\n  user = $default_internal_user\n}\n")
                  .arg(m_dir->path(), QString::number(m_implicitPort), internalUser, loginUser, certificates,
                       certificate, QString::number(mailUid), QString::number(mailGid), mailboxes())
                  .arg(m_starttlsPort)
                  .arg(m_implicitPort)
                  .toUtf8());

        m_process.setProgram(program());
        m_process.setArguments({QStringLiteral("-F"), QStringLiteral("-c"), path(QStringLiteral("dovecot.conf"))});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted())
            return fail(QStringLiteral("dovecot did not start: ") + m_process.errorString());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20'000) {
            if (m_process.state() != QProcess::Running)
                return fail(QStringLiteral("dovecot ended: ") + QString::fromUtf8(m_process.readAll()) + log());
            if (accepts(m_starttlsPort) && accepts(m_implicitPort))
                return true;
            QTest::qWait(50);
        }
        return fail(QStringLiteral("dovecot did not listen: ") + log());
    }

    ~TestDovecot()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.terminate();
            if (!m_process.waitForFinished(10'000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    /// The folders every account starts with, besides INBOX; "Sent" marked \Sent by default.
    void setMailboxes(QStringList lines) { m_mailboxes = std::move(lines); }

    /// Delivers a message into the test user's INBOX as mail arrives, unread, through Dovecot's LDA.
    bool deliver(const QByteArray& message)
    {
        QProcess lda;
        lda.start(
            QStringLiteral("/usr/lib/dovecot/dovecot-lda"),
            {QStringLiteral("-c"), path(QStringLiteral("dovecot.conf")), QStringLiteral("-d"), QLatin1String(User)});
        lda.write(message);
        lda.closeWriteChannel();
        return lda.waitForFinished(20'000) && lda.exitStatus() == QProcess::NormalExit && lda.exitCode() == 0;
    }

    int starttlsPort() const { return m_starttlsPort; }
    int implicitPort() const { return m_implicitPort; }
    QString error() const { return m_error; }
    QString log() const
    {
        QFile file(path(QStringLiteral("dovecot.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    /// The files of a Maildir folder, read or not, with the flags their names carry.
    static QStringList storedFiles(const QString& maildir)
    {
        QStringList files;
        for (const QString& sub : {QStringLiteral("/new"), QStringLiteral("/cur")}) {
            QDirIterator it(maildir + sub, QDir::Files);
            while (it.hasNext())
                files << it.next();
        }
        return files;
    }
    /// Every message stored in a Maildir folder, read or not, sorted.
    static QByteArrayList storedMessages(const QString& maildir)
    {
        QByteArrayList messages;
        for (const QString& name : storedFiles(maildir)) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                messages << file.readAll();
        }
        std::sort(messages.begin(), messages.end());
        return messages;
    }

    /// The Maildir of a test user's folder ("" is INBOX), for reading what was stored.
    QString maildir(const QString& folder, const QString& user = QLatin1String(User)) const
    {
        return path(QStringLiteral("mail/%1/Maildir").arg(user)) +
               (folder.isEmpty() ? QString() : QStringLiteral("/.") + folder);
    }

private:
    QString mailboxes() const
    {
        const QStringList lines = m_mailboxes.isEmpty() ? QStringList{QStringLiteral("Sent \\Sent")} : m_mailboxes;
        QString text;
        for (const QString& line : lines) {
            const QString name = line.section(QLatin1Char(' '), 0, -2, QString::SectionSkipEmpty);
            const QString use = line.section(QLatin1Char(' '), -1);
            const bool marked = use.startsWith(QLatin1Char('\\'));
            text +=
                QStringLiteral("  mailbox \"%1\" {\n    auto = create\n%2  }\n")
                    .arg(marked ? name : line, marked ? QStringLiteral("    special_use = %1\n").arg(use) : QString());
        }
        return text;
    }

    static QString userName(uid_t uid)
    {
        const passwd* entry = ::getpwuid(uid);
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static bool accepts(int port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return socket.waitForConnected(200);
    }

    QString path(const QString& name) const { return m_dir->filePath(name); }

    void write(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    bool fail(const QString& reason)
    {
        m_error = reason;
        return false;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QStringList m_mailboxes;
    QString m_error;
    int m_starttlsPort = 0;
    int m_implicitPort = 0;
};
