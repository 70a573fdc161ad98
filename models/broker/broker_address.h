#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

// Where a broker is reached: mqtt://host[:port] (1883 by default) or mqtts://host[:port] (8883, the
// broker's certificate checked). A host may be a name, an IPv4 address or an IPv6 address in
// brackets ([::1]); the address ends there: no user, path, query or fragment.
struct BrokerAddress {
    bool tls{};
    std::string host{};
    int port{};
};

// None for anything else. Never throws.
[[nodiscard]] std::optional<BrokerAddress> parseBrokerUrl(std::string_view url);

} // namespace chronel::models
