// Loading a recipient list of 100,000 rows as File > Open Recipient List loads it (the whole read
// into people and a group, with the checks of each row), against Python's csv module reading the
// same file into one dict a row (csv.DictReader), timed inside each process, best of five. It exits
// with 1 unless the list loads at least 3 times as fast as Python reads it.
#include "AddressBook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;
constexpr double kGoal = 3.0;

// The peer is given its best chance: the file read in one go, the dicts kept, only the loop timed.
const char* const kPeer = R"(
import csv, io, sys, time
best = None
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter=";"))
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print("%.6f %d" % (best, len(rows)))
)";

QByteArray list()
{
    QByteArray csv = "Vorname;Nachname;E-Mail;Firma;Gruppe;Betrag;Kundennummer;Stadt\r\n";
    csv.reserve(kRows * 110);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "Given" + n + ";Family" + n + ";given" + n + "@work.example;\"Firma " + n + "; GmbH\";Group" +
               QByteArray::number(i % 10) + ";" + n + ",50;K-" + n + ";M\xc3\xbcnchen\r\n";
    }
    return csv;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("customers.csv"));
    const QByteArray data = list();
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "could not write the list\n");
        return 1;
    }
    file.close();
    std::printf("A list of %d rows, %.1f MB\n", kRows, double(data.size()) / 1e6);

    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const AddressBook book = AddressBook::load(path);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (book.people().size() != kRows || !book.problems().isEmpty()) {
            std::fprintf(stderr, "the list loaded %lld people and %lld problems\n",
                         static_cast<long long>(book.people().size()), static_cast<long long>(book.problems().size()));
            return 1;
        }
        best = run == 0 ? seconds : std::min(best, seconds);
    }

    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(kPeer), path, QString::number(kRuns)});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0) {
        std::fprintf(stderr, "the Python peer failed: %s\n", peer.readAllStandardError().constData());
        return 1;
    }
    const QList<QByteArray> parts = peer.readAllStandardOutput().trimmed().split(' ');
    const double python = parts.value(0).toDouble();
    if (parts.value(1).toInt() != kRows || python <= 0) {
        std::fprintf(stderr, "the Python peer read %s rows\n", parts.value(1).constData());
        return 1;
    }

    const double ratio = python / best;
    std::printf("%-34s %10s %12s\n", "best of 5", "seconds", "rows/s");
    std::printf("%-34s %10.3f %12.0f\n", "Vemko: people and a group", best, kRows / best);
    std::printf("%-34s %10.3f %12.0f\n", "Python: csv.DictReader to dicts", python, kRows / python);
    std::printf("Vemko / Python: %.2f x (goal: at least %.0f x) %s\n", ratio, kGoal, ratio >= kGoal ? "met" : "MISSED");
    return ratio >= kGoal ? 0 : 1;
}
