#pragma once

#include "services/network/network_interfaces.h"

#include <QString>

namespace chronel::services {

// Picks the one local IPv4 address to give to the displays: a wireless or primary interface by
// name first, then any interface; "127.0.0.1" when there is none. Enumerates afresh at each call.
class NetworkInfo {
public:
    explicit NetworkInfo(InterfaceEnumerator enumerate = systemInterfaces);

    [[nodiscard]] QString getLocalIpAddress() const;

private:
    InterfaceEnumerator _enumerate;
};

} // namespace chronel::services
