#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {

// One network interface as the operating system names it, with its addresses in the order given.
struct InterfaceAddresses {
    QString name{};
    QList<QHostAddress> addresses{};
};

// The result of one enumeration: the interfaces in the system's order, or the reason it failed.
struct InterfaceEnumeration {
    std::vector<InterfaceAddresses> interfaces{};
    std::optional<QString> error{};
};

// Lists the machine's interfaces. Replaceable so that the address choices can be checked against
// made-up machines.
using InterfaceEnumerator = std::function<InterfaceEnumeration()>;

// The machine's interfaces that are up, every address family, loopback and link-local addresses
// left out.
[[nodiscard]] InterfaceEnumeration systemInterfaces();

// Whether an address is an IPv4 address that can be given to another machine (not loopback).
[[nodiscard]] bool isUsableIpv4(const QHostAddress &address);

} // namespace chronel::services
