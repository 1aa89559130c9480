// Times queueing a whole group against the sent-recipients list, as a user does when resuming a
// stopped run: N members, N addresses already sent (every other member among them, in another
// letter case), for N = 10,000 and 100,000. Linear work gives a ratio of about 10.
#include "AddressBook.h"
#include "ContactsWindow.h"
#include "Delivery.h"
#include "Preferences.h"
#include "VemkoController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double queueSeconds(int n)
{
    QByteArray cards;
    cards.reserve(n * 96);
    for (int i = 0; i < n; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M" + QByteArray::number(i) + ";P;;;\r\nEMAIL:member" +
                 QByteArray::number(i) + "@example.org\r\nCATEGORIES:Everyone\r\nEND:VCARD\r\n";
    QTemporaryDir dir;
    auto prefs = std::make_shared<Preferences>(dir.path() + QStringLiteral("/prefs.conf"), nullptr);
    prefs->setValue(PreferenceKeys::wholeGroup, true);
    VemkoController controller(prefs, DeliveryFactory());
    controller.setUpFields();
    controller.contactsWindow()->setAddressBook(AddressBook::fromData(cards, QStringLiteral("bench")),
                                                QStringLiteral("bench"));
    for (int i = 0; i < n; ++i) {
        // Half of the sent list matches members; the other half are strangers.
        const int id = (i % 2 == 0) ? i : n + i;
        controller.addRecipient(QStringLiteral("MEMBER%1@example.org").arg(id));
    }
    QElapsedTimer timer;
    timer.start();
    controller.contactsWindow()->selectGroup(QStringLiteral("Everyone"));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!controller.peopleQueue() || controller.peopleQueue()->size() != n / 2)
        std::fprintf(stderr, "unexpected queue size\n");
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double small = queueSeconds(10'000);
    const double large = queueSeconds(100'000);
    std::printf("queue 10,000 against 10,000 sent:   %.3f s\n", small);
    std::printf("queue 100,000 against 100,000 sent: %.3f s\n", large);
    std::printf("ratio (linear is about 10):          %.1f\n", large / small);
    return 0;
}
