/*
 * Splits an MQTT broker URL into TLS flag, host and port, and gives up with nullopt at the first
 * part that does not fit. The scheme is removed first and sets the default port, then the host is
 * cut off, and whatever is left may only be a port replacing that default.
 */
#include "models/broker/broker_address.h"

#include <algorithm>
#include <charconv>

namespace chronel::models {

namespace {

bool isHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isIpv6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

} // namespace

std::optional<BrokerAddress> parseBrokerUrl(std::string_view url) {
    BrokerAddress address;
    if (url.starts_with("mqtt://")) {
        url.remove_prefix(7);
        address.port = 1883;
    } else if (url.starts_with("mqtts://")) {
        url.remove_prefix(8);
        address.tls = true;
        address.port = 8883;
    } else {
        return std::nullopt;
    }
    // Only one slash is dropped; a second one, or a path, then fails the host or port checks
    // below.
    if (url.ends_with('/')) {
        url.remove_suffix(1);
    }
    std::string_view host;
    std::string_view rest;
    if (url.starts_with('[')) {
        const auto close = url.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // The brackets are not kept: [::1] is stored as ::1.
        host = url.substr(1, close - 1);
        rest = url.substr(close + 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isIpv6Char)) {
            return std::nullopt;
        }
    } else {
        // The first colon ends a plain host, so an IPv6 address without brackets is refused,
        // either for an empty host or for a malformed port.
        const auto colon = url.find(':');
        host = url.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : url.substr(colon);
        if (host.empty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), isHostNameChar)) {
            return std::nullopt;
        }
    }
    if (!rest.empty()) {
        // Six characters are the colon and five digits, enough for 65535.
        if (rest.front() != ':' || rest.size() == 1 || rest.size() > 6) {
            return std::nullopt;
        }
        int port = 0;
        const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), port);
        // Parsing must reach the last character, so "1883x" is refused; a minus sign parses but
        // then fails the lower limit.
        if (error != std::errc() || end != rest.data() + rest.size() || port < 1 || port > 65535) {
            return std::nullopt;
        }
        address.port = port;
    }
    address.host = std::string(host);
    return address;
}

} // namespace chronel::models
