#include "DoNotMailWindow.h"
#include "RecipientsWindow.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The do-not-mail list's window over a real file, and the Sent Recipients window's command that
// feeds it.

class TestDoNotMailWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    // An import adds what is new, names the bad line, and the file holds the result; an edit
    // made to the file elsewhere shows when the window is shown again.
    void importAddsTheNewAddressesAndNamesTheBadLines()
    {
        const QString path =
            write(QStringLiteral("do-not-mail.txt"), "# kept\nann@example.org\t2027-01-01\tby phone\n");
        DoNotMailWindow window(path);
        QCOMPARE(window.table()->rowCount(), 1);
        const QString csv =
            write(QStringLiteral("export.csv"), "email;name\nANN@example.org;Ann\nbob@example.org;Bob\nbroken@;X\n");
        QVERIFY(window.importFile(csv));
        QCOMPARE(window.table()->rowCount(), 2);
        QVERIFY2(window.report().contains(QStringLiteral("1 of 2 addresses")), qPrintable(window.report()));
        QVERIFY2(window.report().contains(QStringLiteral("Line 4")), qPrintable(window.report()));
        const DoNotMailList saved = DoNotMailList::read(path);
        QCOMPARE(saved.find(QStringLiteral("bob@example.org"))->reason, QStringLiteral("imported from export.csv"));
        QVERIFY(saved.toText().startsWith("# kept\n"));

        write(QStringLiteral("do-not-mail.txt"), saved.toText() + "carol@example.org\n");
        window.show();
        QCOMPARE(window.table()->rowCount(), 3);
        window.table()->selectRow(0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("removeButton")), Qt::LeftButton);
        QVERIFY(!DoNotMailList::read(path).contains(QStringLiteral("ann@example.org")));
    }

    // A list that cannot be saved says so, last, and nothing counts as added.
    void aListThatCannotBeSavedSaysSo()
    {
        const QString folder = write(QStringLiteral("a-file"), "not a folder\n");
        DoNotMailWindow window(folder + QStringLiteral("/do-not-mail.txt"));
        const std::optional<int> added =
            window.addAddresses({QStringLiteral("ann@example.org")}, QStringLiteral("by phone"));
        QVERIFY(!added);
        QVERIFY2(window.report().startsWith(QStringLiteral("The list cannot be saved")), qPrintable(window.report()));
        QCOMPARE(window.table()->rowCount(), 0);
        const QString csv = write(QStringLiteral("more.csv"), "email\nbob@example.org\n");
        QVERIFY(!window.importFile(csv));
        QVERIFY2(window.report().startsWith(QStringLiteral("The list cannot be saved")), qPrintable(window.report()));
    }

    // The Sent Recipients window's context command hands on the selected rows' addresses.
    void theSentListCommandAddsTheSelectedPeople()
    {
        SentList list;
        list.addSent(QStringLiteral("ann@example.org"));
        list.addSent(QStringLiteral("bob@example.org"));
        SentRecipientsModel model(list);
        model.reload();
        RecipientsWindow window(&model);
        QSignalSpy requested(&window, &RecipientsWindow::doNotMailRequested);
        auto* view = window.findChild<QTableView*>();
        QVERIFY(view);
        view->selectRow(1);
        QCOMPARE(view->actions().size(), 1);
        view->actions().first()->trigger();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toStringList(), QStringList{"bob@example.org"});
    }
};

QTEST_MAIN(TestDoNotMailWindow)
#include "tst_donotmailwindow.moc"
