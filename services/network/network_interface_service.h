#pragma once

#include "services/network/network_interface_info.h"
#include "services/network/network_interfaces.h"

#include <vector>

namespace chronel::services {

// Lists every usable local IPv4 address with its interface name, for the interface drop-downs.
// Enumerates afresh at each call; an enumeration failure gives an empty list and a log line.
class NetworkInterfaceService {
public:
    explicit NetworkInterfaceService(InterfaceEnumerator enumerate = systemInterfaces);

    // One entry per address, sorted by interface name (character codes: capitals first).
    [[nodiscard]] std::vector<NetworkInterfaceInfo> getAvailableInterfaces() const;

private:
    InterfaceEnumerator _enumerate;
};

} // namespace chronel::services
