// Reading speed and memory of the address book at scale: 50,000 cards in one file, the same in a
// vdir folder (one file per card, as sync tools write it), and a 50,000-row CSV list, each against
// 5,000 of the same, so that the ratios show whether the work grows linearly. Every read runs in a
// child process of its own, so that each peak is its own.
#include "AddressBook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds the card from its number alone, so every run reads the same input. Each card has two
// addresses and belongs to All and to one of ten groups: card 23 lands in Group3.
QByteArray card(int i)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:0000-" + n + "\r\nN:Family" + n + ";Given" + n +
                      ";;;\r\nFN:Given" + n + " Family" + n + "\r\nEMAIL;TYPE=work,pref:given" + n +
                      "@work.example\r\nEMAIL;TYPE=home:g" + n + "@home.example\r\nTEL;TYPE=cell:+49 170 " + n +
                      "\r\nADR;TYPE=home:;;Street " + n + ";Town;;12345;Country\r\nCATEGORIES:Group" +
                      QByteArray::number(i % 10) + ",All\r\n";
    if (i % 10 == 0) { // a contact photo now and then, folded as exporters write it
        text += "PHOTO;ENCODING=b;TYPE=JPEG:";
        for (int line = 0; line < 40; ++line)
            text += QByteArray(74, 'Q') + "\r\n ";
        // Every piece above ends in a line break and a space, so this one continues the same
        // property. Forty pieces of 74 letters and these four make 2,964 characters, a multiple of
        // four as base64 needs.
        text += "QQ==\r\n";
    }
    return text + "END:VCARD\r\n";
}

// False when the file cannot be opened or takes fewer bytes than given.
bool write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Writes the same contacts in three forms below a folder named after the count, which is where
// main() looks for them. Stops at the first file that cannot be written.
bool generate(const QString& root, int count)
{
    const QString base = root + u'/' + QString::number(count);
    if (!QDir().mkpath(base + QStringLiteral("/vdir/book")))
        return false;
    QByteArray single;
    QByteArray csv = "Vorname;Nachname;E-Mail;Firma;Gruppen;Betrag\r\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray one = card(i);
        single += one;
        if (!write(base + QStringLiteral("/vdir/book/") + QString::number(i) + QStringLiteral(".vcf"), one))
            return false;
        const QByteArray n = QByteArray::number(i);
        csv += "Given" + n + ";Family" + n + ";given" + n + "@work.example;\"Firma " + n + "; GmbH\";Group" +
               QByteArray::number(i % 10) + ";" + n + ",50\r\n";
    }
    return write(base + QStringLiteral("/single.vcf"), single) && write(base + QStringLiteral("/list.csv"), csv);
}

// Reads one figure of this process from the kernel's status file: a line such as "VmRSS: 5120 kB"
// gives 5120. Returns -1 when the file or the field is absent.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

/// In the child: one read, printed as "seconds people peak-KiB-above-start".
int readOnce(const QString& path)
{
    // Taken before the read, so that the memory of the bare process can be subtracted from the
    // peak.
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const AddressBook book = AddressBook::load(path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%.4f %lld %lld\n", seconds, static_cast<long long>(book.people().size()),
                static_cast<long long>(statusKiB("VmHWM:") - before));
    return 0;
}

// The figures of one child, in the order in which readOnce() prints them.
struct Sample
{
    double seconds = 0;
    qint64 people = 0;
    qint64 peakKiB = 0;
};

// Starts this same program with --read and parses its single line of output. No value comes back
// when the child fails to start, runs past ten minutes, exits with an error or prints anything but
// three words.
std::optional<Sample> measure(const QString& self, const QString& path)
{
    QProcess child;
    child.start(self, {QStringLiteral("--read"), path});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    return Sample{parts.at(0).toDouble(), parts.at(1).toLongLong(), parts.at(2).toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption read(QStringLiteral("read"), QStringLiteral("Read one source and print the figures."),
                                  QStringLiteral("path"));
    parser.addOption(read);
    parser.process(app);
    // The child leaves here, before any input is generated; otherwise each child would write the
    // contacts again.
    if (parser.isSet(read))
        return readOnce(parser.value(read));

    QTemporaryDir dir;
    constexpr int kSmall = 5000;
    constexpr int kLarge = 50000;
    std::printf("Generating %d and %d contacts...\n", kSmall, kLarge);
    // Output to a pipe is buffered, so without the flush the line would appear only after the slow
    // generation.
    std::fflush(stdout);
    if (!dir.isValid() || !generate(dir.path(), kSmall) || !generate(dir.path(), kLarge)) {
        std::fprintf(stderr, "could not write the inputs\n");
        return 1;
    }

    std::printf("%-26s %10s %10s %12s %12s\n", "source (50,000)", "seconds", "x 5,000", "peak MiB", "x 5,000");
    for (const char* source : {"single.vcf", "vdir", "list.csv"}) {
        const QString name = QString::fromLatin1(source);
        const std::optional<Sample> small =
            measure(app.applicationFilePath(), dir.path() + u'/' + QString::number(kSmall) + u'/' + name);
        const std::optional<Sample> large =
            measure(app.applicationFilePath(), dir.path() + u'/' + QString::number(kLarge) + u'/' + name);
        // A read that dropped contacts would look fast, so the counts are checked before any ratio
        // is printed.
        if (!small || !large || small->people != kSmall || large->people != kLarge) {
            std::fprintf(stderr, "%s: the read failed or lost contacts\n", source);
            return 1;
        }
        // The smaller peak is raised to at least 1 KiB, as a difference of zero or below would
        // spoil the division.
        std::printf("%-26s %10.3f %10.1f %12.1f %12.1f\n", source, large->seconds, large->seconds / small->seconds,
                    double(large->peakKiB) / 1024,
                    double(large->peakKiB) / double(std::max<qint64>(1, small->peakKiB)));
    }
    std::printf("Linear growth shows as a ratio near 10.\n");
    return 0;
}
