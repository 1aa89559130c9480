// A search keystroke in Contacts over 100,000 people: the shown window's search field is typed in
// a letter at a time ("given7", "given77", …) and cleared again a letter at a time, each keystroke
// timed from the text change to the end of the repaint it causes, five times over; the slowest
// keystroke's median is the figure, against the same over 10,000 people. It exits with 1 when that
// keystroke takes more than 30 ms at 100,000.
#include "AddressBook.h"
#include "ContactsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr double kGoalMs = 30;

QByteArray cards(int n)
{
    QByteArray text;
    text.reserve(n * 160);
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Given" + k + " Family" + k + "\r\nN:Family" + k + ";Given" + k +
                ";;;\r\nEMAIL:given" + k + "@example.org\r\nCATEGORIES:Customers" + QByteArray::number(i % 50) +
                "\r\nEND:VCARD\r\n";
    }
    return text;
}

/// The slowest keystroke's median, in milliseconds.
double slowestKeystroke(int n)
{
    ContactsWindow window;
    window.resize(900, 600);
    window.show();
    window.setAddressBook(AddressBook::fromData(cards(n), QStringLiteral("bench")), QStringLiteral("bench"));
    QApplication::processEvents();
    const QString word = QStringLiteral("given77");
    std::vector<QString> keystrokes;
    for (qsizetype i = 1; i <= word.size(); ++i)
        keystrokes.push_back(word.left(i));
    for (qsizetype i = word.size() - 1; i >= 0; --i)
        keystrokes.push_back(word.left(i));
    std::map<size_t, std::vector<double>> times;
    for (int round = 0; round < 5; ++round) {
        for (size_t k = 0; k < keystrokes.size(); ++k) {
            QElapsedTimer timer;
            timer.start();
            window.searchFor(keystrokes[k]);
            QApplication::processEvents();
            window.repaint();
            times[k].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    // given77, given770…779, given7700…7799, …: a search that filters nothing would be timed in vain.
    window.searchFor(word);
    QApplication::processEvents();
    const int expected = n >= 100'000 ? 1111 : 111;
    const auto* table = window.findChild<QTableView*>();
    if (!table || table->model()->rowCount() != expected) {
        std::fprintf(stderr, "search_contacts: %d people shown for \"given77\", not %d\n",
                     table ? table->model()->rowCount() : -1, expected);
        std::exit(2);
    }
    double slowest = 0;
    for (auto& [k, values] : times) {
        std::sort(values.begin(), values.end());
        slowest = std::max(slowest, values[values.size() / 2]);
    }
    return slowest;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double small = slowestKeystroke(10'000);
    const double large = slowestKeystroke(100'000);
    const bool met = large <= kGoalMs;
    std::printf("Search keystroke in Contacts, slowest of typing and clearing \"given77\", median of 5:\n");
    std::printf("  10,000 people    %8.2f ms\n", small);
    std::printf("  100,000 people   %8.2f ms   goal <= %g ms %s\n", large, kGoalMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
