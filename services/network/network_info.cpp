/*
 * Chooses one IPv4 address from the enumerated interfaces in two passes, the first limited to
 * preferred names. If eth0 is listed before wlan0, the address of wlan0 is still returned. A
 * failed enumeration and a machine without a usable address both end at the loopback address.
 */
#include "services/network/network_info.h"

#include <array>

namespace chronel::services {

namespace {

// Matches part of the name, with case: "wlan0" and "Wi-Fi 2" match, "wlp3s0" and "eth0" do not.
bool isPreferredName(const QString &name) {
    static const std::array<QString, 3> preferred = {QStringLiteral("en0"), QStringLiteral("wlan"),
                                                     QStringLiteral("Wi-Fi")};
    for (const QString &part : preferred) {
        if (name.contains(part, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> firstUsableIpv4(const InterfaceAddresses &interface) {
    for (const QHostAddress &address : interface.addresses) {
        if (isUsableIpv4(address)) {
            return address.toString();
        }
    }
    return std::nullopt;
}

} // namespace

NetworkInfo::NetworkInfo(InterfaceEnumerator enumerate) : _enumerate(std::move(enumerate)) {}

QString NetworkInfo::getLocalIpAddress() const {
    const InterfaceEnumeration found = _enumerate();
    if (!found.error) {
        for (const InterfaceAddresses &interface : found.interfaces) {
            if (isPreferredName(interface.name)) {
                // A preferred interface without a usable address is passed over and the search
                // continues.
                if (auto address = firstUsableIpv4(interface)) {
                    return *address;
                }
            }
        }
        for (const InterfaceAddresses &interface : found.interfaces) {
            if (auto address = firstUsableIpv4(interface)) {
                return *address;
            }
        }
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace chronel::services
