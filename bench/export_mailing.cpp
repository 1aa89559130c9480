// One side of bench/export: the messages of a plain-text mailing to every person of a CSV list,
// written as one .eml file each by MailingExport as the window's Export and the command line's dry
// run write them. Prints one JSON line: the seconds from the list loaded to the last file, the
// messages written, and the resident memory after the first 1,000 messages and at its highest after.
#include "AddressBook.h"
#include "MailingExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: export_mailing SUBJECT TEXT-FILE LIST.csv FOLDER\n");
        return 2;
    }
    QFile text(args.at(2));
    if (!text.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(2)));
        return 2;
    }
    Mailing mailing;
    mailing.subject = args.at(1);
    mailing.plainText = QString::fromUtf8(text.readAll());
    mailing.contentType = ContentType::PlainText;
    mailing.from = QStringLiteral("news@example.org");
    mailing.fromName = QStringLiteral("Caf\u00e9 Newsletter");

    QElapsedTimer timer;
    timer.start();
    const AddressBook book = AddressBook::load(args.at(3));
    QList<MailingRecipient> recipients;
    recipients.reserve(book.people().size());
    for (const Person& person : book.people())
        recipients.append({person.primaryAddress().value_or(QString()), person.fullName(), person});
    const double loading = double(timer.nsecsElapsed()) / 1e9;

    MailingExport exporter(std::move(mailing), std::move(recipients),
                           ExportTarget{ExportTarget::Kind::Folder, args.at(4), false});
    qint64 afterFirst = -1;
    qint64 highest = 0;
    QObject::connect(&exporter, &MailingExport::progressChanged, [&](int done, int) {
        if (done % 100 != 0)
            return;
        const qint64 now = residentKiB();
        if (done == 1000)
            afterFirst = now;
        else if (done > 1000)
            highest = std::max(highest, now);
    });
    timer.restart();
    const ExportResult result = exporter.runToEnd();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    const QJsonObject report{{QStringLiteral("seconds"), seconds},
                             {QStringLiteral("loading"), loading},
                             {QStringLiteral("written"), result.written},
                             {QStringLiteral("rssAfterFirst"), double(afterFirst) * 1024},
                             {QStringLiteral("rssHighest"), double(std::max(highest, afterFirst)) * 1024}};
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}
