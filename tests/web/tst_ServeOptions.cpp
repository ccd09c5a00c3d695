/*
 * Checks how ServeOptions::Parse turns the listen, allow-list, certificate and key strings into
 * options, or refuses them with an error message. Each data-driven slot fills rows of input and
 * expected result. The listen rows compare the parsed address and port, and the allow-list rows
 * ask the parsed list whether one address may connect. The remaining rows check that bad input
 * gives no options and a non-empty error. Each call passes empty strings for the arguments it does
 * not test.
 */
#include "web/AddressAllowList.h"
#include "web/ServeOptions.h"
#include <QtTest>

// How the server is told where to listen and whom to answer.
class TestServeOptions : public QObject {
    Q_OBJECT
private slots:
    void listen_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        // Defaults are any address and port 8080, and each half given replaces only its own
        // default. A bare number such as "9000" is read as a port, while "::1" is read as an IPv6
        // address.
        QTest::newRow("nothing: every address, 8080") << "" << true << QHostAddress(QHostAddress::Any).toString() << 8080;
        QTest::newRow("address and port") << "192.168.1.20:8000" << true << "192.168.1.20" << 8000;
        QTest::newRow("port alone") << "9000" << true << QHostAddress(QHostAddress::Any).toString() << 9000;
        QTest::newRow(":port") << ":9001" << true << QHostAddress(QHostAddress::Any).toString() << 9001;
        QTest::newRow("address alone") << "127.0.0.1" << true << "127.0.0.1" << 8080;
        QTest::newRow("IPv6 with port") << "[::1]:8081" << true << "::1" << 8081;
        QTest::newRow("IPv6 alone") << "::1" << true << "::1" << 8080;
        // Failing rows carry an empty address and port 0 only as filler, because listen() returns
        // before reading them.
        QTest::newRow("port 0") << ":0" << false << "" << 0;
        QTest::newRow("port too large") << "127.0.0.1:65536" << false << "" << 0;
        QTest::newRow("a name, not an address") << "schoolserver:80" << false << "" << 0;
        QTest::newRow("colon and nothing") << "127.0.0.1:" << false << "" << 0;
        QTest::newRow("unclosed bracket") << "[::1:80" << false << "" << 0;
    }
    void listen()
    {
        QFETCH(QString, listen);
        QFETCH(bool, valid);
        QString error;
        const std::optional<ServeOptions> o = ServeOptions::Parse(listen, QString(), QString(), QString(), &error);
        QCOMPARE(bool(o), valid);
        if (!valid) {
            QVERIFY2(error.contains(listen), qPrintable(error));
            return;
        }
        QTEST(o->Address.toString(), "address");
        QTEST(int(o->Port), "port");
    }

    void certificateNeedsItsKey()
    {
        QString error;
        QVERIFY(!ServeOptions::Parse(QString(), QString(), QStringLiteral("/etc/cert.pem"), QString(), &error));
        QVERIFY(error.contains(QStringLiteral("--key")));
        // The same call with a key added succeeds, which shows the first failure came from the
        // missing key alone.
        QVERIFY(ServeOptions::Parse(QString(), QString(), QStringLiteral("c.pem"), QStringLiteral("k.pem"), &error));
    }

    void allowList_data()
    {
        QTest::addColumn<QString>("allow");      // empty: the default
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("default: loopback") << "" << "127.0.0.1" << true;
        QTest::newRow("default: a school's Wi-Fi") << "" << "192.168.10.31" << true;
        QTest::newRow("default: 10/8") << "" << "10.200.3.4" << true;
        QTest::newRow("default: 172.16/12") << "" << "172.31.255.1" << true;
        QTest::newRow("default: just outside 172.16/12") << "" << "172.32.0.1" << false;
        QTest::newRow("default: the internet") << "" << "8.8.8.8" << false;
        QTest::newRow("default: IPv6 loopback") << "" << "::1" << true;
        QTest::newRow("default: IPv6 unique local") << "" << "fd12:3456::1" << true;
        QTest::newRow("default: IPv6 global") << "" << "2001:db8::1" << false;
        QTest::newRow("default: IPv4 seen by a dual-stack socket") << "" << "::ffff:192.168.1.2" << true;
        QTest::newRow("default: the internet, dual-stack") << "" << "::ffff:8.8.4.4" << false;
        QTest::newRow("one class") << "192.168.1.0/24" << "192.168.1.77" << true;
        QTest::newRow("another class") << "192.168.1.0/24" << "192.168.2.77" << false;
        QTest::newRow("one address") << "10.0.0.5" << "10.0.0.5" << true;
        QTest::newRow("one address, not its neighbour") << "10.0.0.5" << "10.0.0.6" << false;
        // Entries are split at commas with spaces allowed, and an address passes if any entry
        // matches it.
        QTest::newRow("a list") << "10.0.0.0/8, 192.168.1.0/24" << "192.168.1.3" << true;
    }
    void allowList()
    {
        QFETCH(QString, allow);
        QFETCH(QString, address);
        QString error;
        const std::optional<ServeOptions> o = ServeOptions::Parse(QString(), allow, QString(), QString(), &error);
        // Every row here must parse, and if one does not, the error is printed.
        QVERIFY2(o, qPrintable(error));
        QTEST(o->Allow.Allows(QHostAddress(address)), "allowed");
    }

    void unreadableAllowList_data()
    {
        QTest::addColumn<QString>("allow");
        QTest::newRow("a name") << "schoolnet";
        // A bad entry fails the whole list even beside a good one. ",," is refused rather than
        // taken as the empty default.
        QTest::newRow("a prefix too long") << "10.0.0.0/33";
        QTest::newRow("one good, one bad") << "10.0.0.0/8,300.1.1.1";
        QTest::newRow("only commas") << ",,";
    }
    void unreadableAllowList()
    {
        QFETCH(QString, allow);
        QString error;
        QVERIFY(!ServeOptions::Parse(QString(), allow, QString(), QString(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServeOptions)
#include "tst_ServeOptions.moc"
