/*
 * Feeds invented network interface lists to three address lookups and pins down where their
 * answers differ. A data table pairs a machine with the address NetworkInfo prefers, the address
 * ChronelServer puts in its viewer URL and the labels NetworkInterfaceService lists. The lookups
 * receive the machine through an injected enumerator, so the results do not depend on the host. A
 * last test runs two of them on the real host, where just general properties can be checked.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "services/network/network_info.h"
#include "services/network/network_interface_service.h"
#include "services/server/chronel_server.h"

#include <QTest>

#include <vector>

using namespace chronel;
using chronel::services::InterfaceAddresses;
using chronel::services::InterfaceEnumeration;

// QTest columns store values through the meta-type system. The macro has to stand at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(chronel::services::InterfaceEnumeration)

namespace {

// Keeps the addresses in the order given, which matters because the lookups take the first
// suitable one. IPv4 and IPv6 text both parse here.
InterfaceAddresses interface(const char *name, std::initializer_list<const char *> addresses) {
    InterfaceAddresses entry{.name = QString::fromUtf8(name), .addresses = {}};
    for (const char *address : addresses) {
        entry.addresses.append(QHostAddress(QString::fromLatin1(address)));
    }
    return entry;
}

InterfaceEnumeration machine(std::vector<InterfaceAddresses> interfaces) {
    return {.interfaces = std::move(interfaces), .error = std::nullopt};
}

// An enumeration that failed: no interfaces, plus an error text that has to reappear in the log,
// accent included.
const InterfaceEnumeration failed{.interfaces = {},
                                  .error = QStringLiteral("getifaddrs: permission refusée")};

// The lambda owns a copy, so the enumerator stays valid after the argument is gone and gives the
// same answer on repeated calls.
services::InterfaceEnumerator fixed(const InterfaceEnumeration &enumeration) {
    return [enumeration] { return enumeration; };
}

} // namespace

class NetworkAddressesTest : public QObject {
    Q_OBJECT

private slots:
    // The three lookups over the same made-up machines.
    void lookups_data() {
        QTest::addColumn<InterfaceEnumeration>("machine");
        QTest::addColumn<QString>("preferred");     // NetworkInfo
        QTest::addColumn<QString>("serverAddress"); // ChronelServer
        QTest::addColumn<QStringList>("listed");    // NetworkInterfaceService

        QTest::newRow("loopback only") << machine({interface("lo", {"127.0.0.1"})}) << "127.0.0.1"
                                       << "localhost" << QStringList{};
        QTest::newRow("wired first, wireless second")
            << machine({interface("Ethernet", {"10.0.0.5"}), interface("Wi-Fi", {"192.168.1.20"})})
            << "192.168.1.20"
            << "10.0.0.5" << QStringList{"Ethernet (10.0.0.5)", "Wi-Fi (192.168.1.20)"};
        // wlan0 has IPv6 addresses alone, so its wireless name wins nothing and it is left out of
        // the list.
        QTest::newRow("wireless without IPv4")
            << machine({interface("wlan0", {"fe80::1", "2001:db8::5"}), interface("eth0", {"192.168.0.7"})})
            << "192.168.0.7"
            << "192.168.0.7" << QStringList{"eth0 (192.168.0.7)"};
        QTest::newRow("en0 preferred")
            << machine({interface("eth0", {"10.1.1.1"}), interface("en0", {"10.2.2.2"})}) << "10.2.2.2"
            << "10.1.1.1" << QStringList{"en0 (10.2.2.2)", "eth0 (10.1.1.1)"};
        // WLAN0 in capitals gets no wireless preference, so the first entry wins. The list sorts
        // capitals before small letters: E, W, then e.
        QTest::newRow("names compare with case")
            << machine({interface("eth1", {"10.0.0.1"}), interface("WLAN0", {"10.0.0.2"}),
                        interface("Ethernet 2", {"10.0.0.3"})})
            << "10.0.0.1"
            << "10.0.0.1" << QStringList{"Ethernet 2 (10.0.0.3)", "WLAN0 (10.0.0.2)", "eth1 (10.0.0.1)"};
        QTest::newRow("two addresses on one interface")
            << machine({interface("eth0", {"2001:db8::1", "192.168.1.2", "192.168.1.3"})}) << "192.168.1.2"
            << "192.168.1.2" << QStringList{"eth0 (192.168.1.2)", "eth0 (192.168.1.3)"};
        QTest::newRow("loopback coming through")
            << machine({interface("eth0", {"127.0.0.53", "172.16.0.9"})}) << "172.16.0.9"
            << "172.16.0.9" << QStringList{"eth0 (172.16.0.9)"};
        QTest::newRow("enumeration fails") << failed << "127.0.0.1"
                                           << "localhost" << QStringList{};
    }

    void lookups() {
        QFETCH(InterfaceEnumeration, machine);
        QFETCH(QString, preferred);
        QFETCH(QString, serverAddress);
        QFETCH(QStringList, listed);

        QCOMPARE(services::NetworkInfo(fixed(machine)).getLocalIpAddress(), preferred);

        models::ManualClock clock;
        services::ChronelServer server(8080, clock);
        server.setInterfaceEnumerator(fixed(machine));
        QCOMPARE(server.getLocalIpAddress(), serverAddress);
        // The server is never started here; the URL comes from the configured port 8080 and the
        // address found.
        QCOMPARE(server.viewerUrl(), QStringLiteral("http://%1:8080/viewer").arg(serverAddress));

        // Created after the server calls, so that the exact comparison below sees the single line
        // the listing writes.
        LogCapture log;
        QStringList labels;
        for (const auto &entry : services::NetworkInterfaceService(fixed(machine)).getAvailableInterfaces()) {
            labels.append(entry.toString());
        }
        QCOMPARE(labels, listed);
        if (machine.error) {
            QCOMPARE(log.lines(),
                     std::vector<std::string>{"Erreur lors de la récupération des interfaces réseau: "
                                              "getifaddrs: permission refusée"});
        } else {
            QCOMPARE(log.lines(), std::vector<std::string>{
                                      ("Interfaces réseau disponibles: " + labels.join(", ")).toStdString()});
        }
    }

    void thisMachineAnswersSomething() {
        // Whatever this machine has, the real enumeration gives a usable answer and no loopback.
        QVERIFY(!services::NetworkInfo().getLocalIpAddress().isEmpty());
        LogCapture log;
        for (const auto &entry : services::NetworkInterfaceService().getAvailableInterfaces()) {
            QVERIFY(!QHostAddress(entry.address).isLoopback());
        }
    }
};

QTEST_GUILESS_MAIN(NetworkAddressesTest)
#include "tst_network_addresses.moc"
