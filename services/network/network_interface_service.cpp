/*
 * Flattens one enumeration of the machine's interfaces into address entries sorted by interface
 * name, and logs either their labels or the reason the enumeration failed. The enumerator received
 * at construction is the only state kept.
 */
#include "services/network/network_interface_service.h"

#include "services/log.h"

#include <QStringList>

#include <algorithm>

namespace chronel::services {

NetworkInterfaceService::NetworkInterfaceService(InterfaceEnumerator enumerate)
    : _enumerate(std::move(enumerate)) {}

std::vector<NetworkInterfaceInfo> NetworkInterfaceService::getAvailableInterfaces() const {
    const InterfaceEnumeration found = _enumerate();
    if (found.error) {
        logLine(lcServer(),
                QStringLiteral("Erreur lors de la récupération des interfaces réseau: ") + *found.error);
        // A machine without a usable address also gives an empty list; only the log tells the two
        // cases apart.
        return {};
    }
    std::vector<NetworkInterfaceInfo> entries;
    // An interface with two usable addresses gives two entries under one name, and one without any
    // gives none. The stable sort below keeps addresses of the same name in the order collected
    // here.
    for (const InterfaceAddresses &interface : found.interfaces) {
        for (const QHostAddress &address : interface.addresses) {
            if (isUsableIpv4(address)) {
                entries.push_back({.name = interface.name, .address = address.toString()});
            }
        }
    }
    // QString's operator< compares UTF-16 code units, so "Ethernet 2" comes before "eth1".
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const NetworkInterfaceInfo &a, const NetworkInterfaceInfo &b) { return a.name < b.name; });
    QStringList labels;
    for (const NetworkInterfaceInfo &entry : entries) {
        labels.append(entry.toString());
    }
    logLine(lcServer(),
            QStringLiteral("Interfaces réseau disponibles: ") + labels.join(QStringLiteral(", ")));
    return entries;
}

} // namespace chronel::services
