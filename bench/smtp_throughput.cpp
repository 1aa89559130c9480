// The Vemko side of the mailing-throughput benchmark (bench/smtp_throughput.py runs it): mails a
// whole group, one personalised message and one connection per member, through the real
// controller and delivery objects, and prints {"sent": n, "seconds": s} for the run from Send to
// "[Mailing completed at …]". Exits 1 when any member was not mailed.
//
// usage: smtp_throughput --server HOST --port PORT --count N --html LETTER --attachment FILE
//                        [--export-html FILE] [--tls --ca PEM]
#include "AddressBook.h"
#include "AttachmentListModel.h"
#include "ContactsWindow.h"
#include "HtmlExport.h"
#include "LogFile.h"
#include "MainWindow.h"
#include "Preferences.h"
#include "SmtpDelivery.h"
#include "VemkoController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace K = PreferenceKeys;

namespace {

// Each card takes 102 bytes plus its number written twice, so a four-digit member fills exactly
// the 110 bytes reserved; longer numbers just make the array grow. Numbering from 1 gives each
// member an address of its own, and the CATEGORIES name must stay the one main() passes to
// selectGroup(). In "\xbcller" the escape ends at the l because that is no hex digit; a name going
// on with a to f would be swallowed into it.
QByteArray groupCards(int count)
{
    QByteArray cards;
    cards.reserve(count * 110);
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xc3\xbcller;Anna" + n + ";;;\r\nEMAIL:anna" + n +
                 "@example.org\r\nCATEGORIES:Customers\r\nEND:VCARD\r\n";
    }
    return cards;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers cannot tell
// the two apart.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offscreen platform says so whenever a window is raised or resized; the bench shows windows.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Matched by prefix, since the rest of the message varies. An installed handler replaces Qt's
    // own output, so other messages have to be printed here or they are lost.
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Returns the exit code, so that main() can report and leave in one statement. The reason goes to
// stderr, which keeps stdout for the JSON result.
int fail(const QString& why)
{
    std::fprintf(stderr, "smtp_throughput: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatform);
    // Declared ahead of the application, preferences and controller: locals are destroyed in
    // reverse order, so the folder is removed after the objects that use it are gone.
    QTemporaryDir home;
    // Data (the log) and runtime folders of the bench's own: a run leaves nothing behind.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("SMTP server"), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("SMTP port"), QStringLiteral("port"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("messages"), QStringLiteral("n"));
    const QCommandLineOption html(QStringLiteral("html"), QStringLiteral("the letter, HTML with tags"),
                                  QStringLiteral("file"));
    const QCommandLineOption attachment(QStringLiteral("attachment"), QStringLiteral("the attached file"),
                                        QStringLiteral("file"));
    const QCommandLineOption exported(QStringLiteral("export-html"),
                                      QStringLiteral("where to write the letter as the editor exports it"),
                                      QStringLiteral("file"));
    const QCommandLineOption tls(QStringLiteral("tls"), QStringLiteral("use SSL"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("extra trusted CA (PEM)"), QStringLiteral("file"));
    parser.addOptions({server, port, count, html, attachment, exported, tls, ca});
    parser.process(app);
    // A missing or non-numeric --count becomes 0 here, so the n <= 0 test covers it without an
    // isSet() of its own.
    const int n = parser.value(count).toInt();
    if (n <= 0 || !parser.isSet(server) || !parser.isSet(port) || !parser.isSet(html) || !parser.isSet(attachment))
        return fail(QStringLiteral("--server, --port, --count, --html and --attachment are required"));

    auto prefs = std::make_shared<Preferences>(home.path() + QStringLiteral("/prefs.conf"), nullptr);
    prefs->setValue(K::senderEmail, QStringLiteral("news@example.org"));
    prefs->setValue(K::senderName, QStringLiteral("Caf\u00e9 Newsletter"));
    prefs->setValue(K::serverAddress, parser.value(server));
    prefs->setValue(K::serverPort, parser.value(port).toInt());
    prefs->setValue(K::useSSL, parser.isSet(tls));
    if (parser.isSet(ca))
        prefs->setValue(K::trustedCertificatesFile, parser.value(ca));
    prefs->setValue(K::selectedContentType, 0); // HTML
    prefs->setValue(K::selectedCharacterSet, 0);
    prefs->setValue(K::selectedAuthentication, 0);
    // One selectGroup() call below has to queue all n members; the size check after it relies on
    // this.
    prefs->setValue(K::wholeGroup, true);

    startLogging();
    VemkoController controller(prefs, SmtpDelivery::factory());
    controller.setUpFields();
    MainWindow* window = controller.mainWindow();
    window->setSubject(QStringLiteral("Your March statement, {toName}"));
    window->message()->setHtml(QString::fromUtf8(readFile(parser.value(html))));
    if (parser.isSet(exported)) {
        // The peer sends the very letter the editor exports, tags still in it.
        QFile out(parser.value(exported));
        // The page comes from the editor's document, not from the --html file, so it carries
        // whatever setHtml() made of the markup. This happens before the timer starts and does not
        // count in the seconds.
        const std::optional<QString> page = exportHtml(*window->message()->document(), CharacterSet::Utf8);
        if (!page || !out.open(QIODevice::WriteOnly) || out.write(page->toUtf8()) < 0)
            return fail(QStringLiteral("cannot export the letter"));
    }

    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(parser.value(attachment))});
    // Row -1 with an invalid parent is Qt's way of saying the drop hit no particular item. The
    // count is checked next because a letter without its file would make the run look faster than
    // it is.
    controller.attachmentList().dropMimeData(&drop, Qt::CopyAction, -1, 0, {});
    if (controller.attachments().size() != 1)
        return fail(QStringLiteral("the attachment was not taken"));

    ContactsWindow* picker = controller.contactsWindow();
    picker->setAddressBook(AddressBook::fromData(groupCards(n), QStringLiteral("bench")), QStringLiteral("bench"));
    if (!picker->selectGroup(QStringLiteral("Customers")) || !controller.peopleQueue() ||
        controller.peopleQueue()->size() != n)
        return fail(QStringLiteral("the group was not queued"));

    // Both locals are captured by reference in the lambdas below, so they must outlive app.exec().
    QStringList statuses;
    bool timedOut = false;
    QObject::connect(&controller, &VemkoController::statusShown, &app, [&](const QString& line) {
        statuses << line;
        // A run ends with its completion line; an error before any connection ends it too.
        if (line.startsWith(QStringLiteral("[Mailing completed at ")) || line.startsWith(QStringLiteral("Error (")))
            app.quit();
    });
    // Keeps a stalled run from waiting forever. The flag is needed because quit() looks the same
    // to the code after exec() whichever lambda called it.
    QTimer::singleShot(std::chrono::minutes(10), &app, [&] {
        timedOut = true;
        app.quit();
    });

    QElapsedTimer timer;
    // Sending starts from inside the event loop: an error reported during send() calls quit(),
    // which has no effect before exec() runs, and the bench would then sit until the ten-minute
    // limit. Starting the timer here also leaves the set-up out of the figure.
    QTimer::singleShot(0, &controller, [&] {
        timer.start();
        controller.send();
    });
    app.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    stopLogging();

    // The completion line alone does not prove success, so the recorded recipients are counted: 99
    // of 100 is a failure, and so is a run that reached the time limit.
    const auto sent = controller.sentRecipients().entries().size();
    if (sent != n || timedOut)
        return fail(QStringLiteral("%1 of %2 mailed%3; the last status lines:\n%4")
                        .arg(sent)
                        .arg(n)
                        .arg(timedOut ? QStringLiteral(" in ten minutes") : QString())
                        .arg(statuses.mid(std::max<qsizetype>(0, statuses.size() - 12)).join(QLatin1Char('\n'))));
    std::printf("{\"sent\": %d, \"seconds\": %.6f}\n", n, seconds);
    return 0;
}
