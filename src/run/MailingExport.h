#pragma once

#include "Mailing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

/// Where an export goes: one .eml file a person in a folder, or every message in one mbox file.
struct ExportTarget
{
    enum class Kind
    {
        Folder,
        Mbox
    };
    Kind kind = Kind::Folder;
    QString path;
    /// A file of the folder that has a message's name is replaced only when the user said so.
    bool replaceFiles = false;
};

/// What an export came to.
struct ExportResult
{
    struct Refusal
    {
        QString address;
        QString reason;
    };
    int written = 0;
    QList<Refusal> refused; ///< people left out, as a run would refuse them
    bool cancelled = false;
    QString error; ///< why the export stopped before the end; empty when it did not
};

/// Writes the messages a mailing would send to its people, each composed as a run composes it (the
/// person's request from the mailing, the delivery's composer, a fresh Date and Message-ID), into
/// files instead of to a server. Nothing is sent and nothing is journaled. The person's own files
/// are checked as a run checks them, and a person refused there is reported, not written. The work
/// goes one message a turn of the event loop, so a window stays live and Cancel is heard.
class MailingExport : public QObject
{
    Q_OBJECT

public:
    MailingExport(Mailing mailing, QList<MailingRecipient> recipients, ExportTarget target, QObject* parent = nullptr);
    ~MailingExport() override;

    /// The file names of the people's messages in a folder, in order: a number, then the address
    /// made safe for any file system ("03-ann.lee@example.org.eml").
    static QStringList fileNames(const QList<MailingRecipient>& recipients);
    /// Those of the names that are already taken in the folder.
    static QStringList existingFiles(const QString& folder, const QList<MailingRecipient>& recipients);
    /// One message as an mbox entry: the "From " line, the message with LF line ends and every line
    /// that begins with ">"s and "From " given one ">" more (mboxrd), and the blank line after it.
    static QByteArray mboxEntry(const QByteArray& message, const QString& sender, const QDateTime& when);

    /// Begins on the next turn of the event loop; finished follows at the end.
    void start();
    /// Stops after the message under way; a folder keeps the files written, an mbox file is not made.
    void cancel();
    /// The whole export at once, for a caller without an event loop to spare.
    ExportResult runToEnd();

    int total() const;

Q_SIGNALS:
    void progressChanged(int done, int total);
    void finished(const ExportResult& result);

private:
    void step();
    bool exportNext();
    void finish();

    struct Private;
    std::unique_ptr<Private> d;
};
