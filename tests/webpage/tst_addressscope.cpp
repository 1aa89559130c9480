/*
 * Checks addressScope on literal IPv4 and IPv6 addresses, one table row for each. Several ranges
 * are tried at or near both ends, with neighbours just outside expected as Public, so that a mask
 * of the wrong width shows. The null address has a test of its own, since no row may parse to it.
 */
#include "AddressScope.h"

#include <QTest>

/// Which addresses a redirect from a public page may lead to.
class TestAddressScope : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scopes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<AddressScope>("scope");
        // The address text doubles as the row's name, so a failure names the address.
        const auto row = [](const char* address, AddressScope scope) {
            QTest::newRow(address) << QString::fromLatin1(address) << scope;
        };
        row("93.184.216.34", AddressScope::Public);
        row("8.8.8.8", AddressScope::Public);
        row("0.0.0.0", AddressScope::Unspecified);
        row("0.1.2.3", AddressScope::Unspecified);
        row("127.0.0.1", AddressScope::Loopback);
        row("127.0.0.2", AddressScope::Loopback);
        row("127.255.255.255", AddressScope::Loopback);
        row("128.0.0.1", AddressScope::Public);
        row("10.0.0.1", AddressScope::Private);
        row("10.255.255.255", AddressScope::Private);
        row("11.0.0.1", AddressScope::Public);
        row("172.15.255.255", AddressScope::Public);
        row("172.16.0.1", AddressScope::Private);
        row("172.31.255.255", AddressScope::Private);
        row("172.32.0.1", AddressScope::Public);
        row("192.168.1.1", AddressScope::Private);
        row("192.169.0.1", AddressScope::Public);
        row("169.254.169.254", AddressScope::LinkLocal); // the cloud's metadata service
        row("169.255.0.1", AddressScope::Public);
        row("100.63.255.255", AddressScope::Public);
        row("100.64.0.1", AddressScope::SharedCgnat);
        row("100.127.255.255", AddressScope::SharedCgnat);
        row("100.128.0.1", AddressScope::Public);
        row("::", AddressScope::Unspecified);
        row("::1", AddressScope::Loopback);
        row("fe80::1", AddressScope::LinkLocal);
        row("fe80::1%lo", AddressScope::LinkLocal);
        // fe80::/10 runs up to febf, so fec0 below is already outside.
        row("febf::1", AddressScope::LinkLocal);
        row("fec0::1", AddressScope::Public);
        row("fc00::1", AddressScope::Private);
        row("fd12:3456::1", AddressScope::Private);
        row("2001:db8::1", AddressScope::Public);
        row("2606:4700::1111", AddressScope::Public);
        row("::ffff:127.0.0.1", AddressScope::Loopback); // IPv4 written as IPv6 counts as itself
        row("::ffff:10.1.2.3", AddressScope::Private);
        row("::ffff:93.184.216.34", AddressScope::Public);
    }
    void scopes()
    {
        QFETCH(QString, address);
        QFETCH(AddressScope, scope);
        const QHostAddress parsed(address);
        // A mistyped row would parse to the null address, which counts as Unspecified and could
        // match by accident.
        QVERIFY(!parsed.isNull());
        QCOMPARE(addressScope(parsed), scope);
    }

    void nullAddressIsUnspecified() { QCOMPARE(addressScope(QHostAddress()), AddressScope::Unspecified); }
};

QTEST_GUILESS_MAIN(TestAddressScope)
#include "tst_addressscope.moc"
