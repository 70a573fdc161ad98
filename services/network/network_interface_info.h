#pragma once

#include <QString>

namespace chronel::services {

// One local IPv4 address with the name of its interface.
struct NetworkInterfaceInfo {
    QString name{};
    QString address{};

    // "eth0 (192.168.1.20)": the label of the interface drop-down lists, whose value is the address.
    [[nodiscard]] QString toString() const;

    friend bool operator==(const NetworkInterfaceInfo &, const NetworkInterfaceInfo &) = default;
};

} // namespace chronel::services
