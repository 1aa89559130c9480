/*
 * Composes one message per recipient and writes it either to its own file in a folder or as an
 * entry of a single mbox file. start() drives the work through step(), which queues itself again
 * after each message, while runToEnd() loops over the same exportNext() without the event loop and
 * without the finished signal. exportNext() returns true while there may be more to do. Once it
 * returns false, finish() must run, because only there is an mbox file committed or dropped. Both
 * paths share the position, the flags and the result in Private, and a stored error or a cancel
 * request stops further work.
 */
#include "MailingExport.h"

#include "ListFiles.h"
#include "MessageComposer.h"
#include "SettingException.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTimer>

namespace {

/// Long enough to tell people apart, short enough for any file system's name limit.
constexpr qsizetype kMaxNameLength = 80;

QString safeName(const QString& address)
{
    QString name;
    for (const QChar c : address.trimmed().toLower()) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_' ||
                          c == u'@' || c == u'+';
        name.append(kept ? c : u'_');
    }
    // A name of dots alone, or one that begins with a dot, would be hidden or mean a folder.
    while (name.startsWith(u'.'))
        name.replace(0, 1, u'_');
    // Cutting comes after the replacement, which is one character for one, so the limit holds for
    // the final name.
    name.truncate(kMaxNameLength);
    return name.isEmpty() ? QStringLiteral("message") : name;
}

} // namespace

struct MailingExport::Private
{
    Mailing mailing;
    QList<MailingRecipient> recipients;
    ExportTarget target;
    // Filled for a folder export only, and matched to recipients by index.
    QStringList names;
    // Index of the next recipient to try; since it moves on for refused people too, it doubles as
    // the progress count.
    int next = 0;
    bool cancelled = false;
    bool started = false;
    bool done = false;
    ExportResult result;
    // Opened by the first exportNext() that has a recipient to handle, so an mbox export of an
    // empty list creates no file.
    std::unique_ptr<QSaveFile> mbox;
};

MailingExport::MailingExport(Mailing mailing, QList<MailingRecipient> recipients, ExportTarget target, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->mailing = std::move(mailing);
    d->recipients = std::move(recipients);
    d->target = std::move(target);
    if (d->target.kind == ExportTarget::Kind::Folder)
        d->names = fileNames(d->recipients);
}

MailingExport::~MailingExport() = default;

int MailingExport::total() const
{
    return static_cast<int>(d->recipients.size());
}

QStringList MailingExport::fileNames(const QList<MailingRecipient>& recipients)
{
    // The number is as wide as the largest one but has at least two digits: 5 people give "05",
    // 150 give "005". Names therefore sort in list order, and the number keeps them apart when
    // addresses repeat or are cut short.
    const int width = static_cast<int>(QString::number(recipients.size()).size());
    QStringList names;
    names.reserve(recipients.size());
    for (qsizetype i = 0; i < recipients.size(); ++i)
        names.append(QStringLiteral("%1-%2.eml")
                         .arg(i + 1, qMax(width, 2), 10, QLatin1Char('0'))
                         .arg(safeName(recipients.at(i).address)));
    return names;
}

// Pass the same list the export will get: the numbers and their width come from the whole list, so
// a partial one would look for other names.
QStringList MailingExport::existingFiles(const QString& folder, const QList<MailingRecipient>& recipients)
{
    QStringList taken;
    const QDir dir(folder);
    for (const QString& name : fileNames(recipients))
        if (QFileInfo::exists(dir.filePath(name)))
            taken.append(name);
    return taken;
}

QByteArray MailingExport::mboxEntry(const QByteArray& message, const QString& sender, const QDateTime& when)
{
    const QDateTime utc = when.toUTC();
    // The asctime() form every mbox reader expects, in English whatever the user's language.
    const QLocale c = QLocale::c();
    // The day is padded with a space to two places, as in "Mon Mar  3 09:05:00 2025", which is why
    // it is built apart from the locale's format strings.
    QByteArray entry = "From " + (sender.isEmpty() ? QByteArray("MAILER-DAEMON") : sender.toUtf8()) + ' ' +
                       c.toString(utc, QStringLiteral("ddd MMM ")).toLatin1() +
                       QByteArray::number(utc.date().day()).rightJustified(2, ' ') + ' ' +
                       c.toString(utc, QStringLiteral("hh:mm:ss yyyy")).toLatin1() + '\n';
    entry.reserve(entry.size() + message.size() + message.size() / 40);
    qsizetype start = 0;
    while (start < message.size()) {
        qsizetype end = message.indexOf('\n', start);
        if (end < 0)
            end = message.size();
        QByteArrayView line(message.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype quotes = 0;
        while (quotes < line.size() && line.at(quotes) == '>')
            ++quotes;
        // The test looks past any leading ">", so "From x" becomes ">From x" and ">From x" becomes
        // ">>From x". A reader can then undo it by taking one ">" away.
        if (line.sliced(quotes).startsWith("From "))
            entry.append('>');
        entry.append(line.data(), line.size());
        entry.append('\n');
        // A last line without a line end puts start past the size and still gets its LF above; a
        // message that ends in LF stops exactly at the size, so no extra empty line is added.
        start = end + 1;
    }
    entry.append('\n');
    return entry;
}

void MailingExport::start()
{
    if (d->started)
        return;
    d->started = true;
    QTimer::singleShot(0, this, &MailingExport::step);
}

void MailingExport::cancel()
{
    d->cancelled = true;
}

ExportResult MailingExport::runToEnd()
{
    d->started = true;
    while (exportNext()) {
    }
    finish();
    return d->result;
}

void MailingExport::step()
{
    // A step queued by start() may still arrive after runToEnd() has finished the work; it must
    // not finish twice.
    if (d->done)
        return;
    if (exportNext()) {
        QTimer::singleShot(0, this, &MailingExport::step);
        return;
    }
    // Comes before the signal, so an mbox file is already in place, or its error recorded, when
    // receivers look at the result.
    finish();
    Q_EMIT finished(d->result);
}

bool MailingExport::exportNext()
{
    // Checked before the end of the list, so a cancel that arrives after the last message but
    // before the next step still counts as cancelled.
    if (d->cancelled) {
        d->result.cancelled = true;
        return false;
    }
    if (!d->result.error.isEmpty() || d->next >= d->recipients.size())
        return false;
    if (d->target.kind == ExportTarget::Kind::Mbox && !d->mbox) {
        d->mbox = std::make_unique<QSaveFile>(d->target.path);
        if (!d->mbox->open(QIODevice::WriteOnly)) {
            d->result.error =
                tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(d->target.path), d->mbox->errorString());
            return false;
        }
    }
    // The index is taken before anything can fail. A refused person uses up their number: if the
    // second of three is refused, the folder holds 01 and 03.
    const int index = d->next++;
    const MailingRecipient& recipient = d->recipients.at(index);
    const CheckedListFiles files = checkListFiles(recipient.person);
    if (!files.passed()) {
        d->result.refused.append({recipient.address, files.problem});
        Q_EMIT progressChanged(d->next, total());
        // A refusal concerns one person, so the export goes on; errors with the target return
        // false and end it.
        return true;
    }
    QByteArray message;
    try {
        message = composeMessage(d->mailing.requestFor(recipient, files.paths));
    } catch (const SettingException& e) {
        d->result.refused.append({recipient.address, e.reason()});
        Q_EMIT progressChanged(d->next, total());
        return true;
    }
    if (d->target.kind == ExportTarget::Kind::Mbox) {
        const QByteArray entry = mboxEntry(message, d->mailing.from, QDateTime::currentDateTimeUtc());
        if (d->mbox->write(entry) != entry.size()) {
            d->result.error =
                tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(d->target.path), d->mbox->errorString());
            return false;
        }
    } else {
        const QString path = QDir(d->target.path).filePath(d->names.at(index));
        // A plain write, not a saved file's wait for the disk: that wait, once a message, made a folder of
        // 100,000 messages take longer than composing them. A message that fails half-way is removed; a
        // file that could not be opened is somebody else's and stays.
        QFile file(path);
        // NewOnly makes the open itself fail when the file exists, so a file that appeared after
        // an earlier existingFiles() check is not overwritten either.
        if (!file.open(QIODevice::WriteOnly | (d->target.replaceFiles ? QIODevice::Truncate : QIODevice::NewOnly))) {
            d->result.error =
                !d->target.replaceFiles && QFileInfo::exists(path)
                    ? tr("%1 is there already and was not replaced.").arg(QDir::toNativeSeparators(path))
                    : tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            return false;
        }
        // QFile buffers its writes, so a full disk may show only at the flush.
        if (file.write(message) != message.size() || !file.flush()) {
            d->result.error = tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            file.remove();
            return false;
        }
    }
    ++d->result.written;
    Q_EMIT progressChanged(d->next, total());
    return true;
}

void MailingExport::finish()
{
    d->done = true;
    if (!d->mbox)
        return;
    // An mbox file is the whole export or nothing: a cancelled or broken one is never left behind.
    if (d->result.cancelled || !d->result.error.isEmpty()) {
        // QSaveFile writes to a temporary file until commit(), so a file already at the path keeps
        // its content here. The count goes back to zero because none of the written messages
        // remain.
        d->mbox->cancelWriting();
        d->result.written = 0;
    } else if (!d->mbox->commit()) {
        d->result.error =
            tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(d->target.path), d->mbox->errorString());
        d->result.written = 0;
    }
    d->mbox.reset();
}
