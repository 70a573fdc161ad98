/*
 * Reads the interfaces through Qt and filters them for the address choosers. The error field stays
 * unset here.
 */
#include "services/network/network_interfaces.h"

#include <QNetworkInterface>

namespace chronel::services {

InterfaceEnumeration systemInterfaces() {
    InterfaceEnumeration result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)) {
            continue;
        }
        InterfaceAddresses entry{.name = interface.humanReadableName(), .addresses = {}};
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &address : entries) {
            const QHostAddress ip = address.ip();
            if (ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            entry.addresses.append(ip);
        }
        // Added even when no address is left, so users of the list must accept an empty one.
        result.interfaces.push_back(std::move(entry));
    }
    return result;
}

// Checks loopback again because another enumerator may not filter it. An IPv4-mapped IPv6 address
// is refused, as its protocol is IPv6.
bool isUsableIpv4(const QHostAddress &address) {
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
}

} // namespace chronel::services
