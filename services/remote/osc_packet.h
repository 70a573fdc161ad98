#pragma once

#include "models/automation/automation_rules.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace chronel::services {

// One OSC argument, as far as remote control reads it: integers (i, h), reals (f, d), texts (s, S,
// checked as UTF-8), true and false (T, F) and nil (N). Any other type makes the packet invalid.
struct OscNil {
    bool operator==(const OscNil &) const = default;
};
using OscArgument = std::variant<std::int64_t, double, std::string, bool, OscNil>;

struct OscMessage {
    std::string path{};
    std::vector<OscArgument> arguments{};
};

// The messages of one datagram, in order (a bundle's elements flattened, its time tag ignored), or
// the reason the whole datagram is refused. Nothing is read past the datagram's length.
struct OscPacket {
    std::vector<OscMessage> messages{};
    std::optional<std::string> error{};
};

[[nodiscard]] OscPacket decodeOscPacket(std::span<const std::byte> datagram);

// A message under /chronel/ turned into a remote command's name, its token (the first argument,
// when it is a text) and the JSON arguments of that command, or the reason it cannot be.
struct OscCommandRequest {
    std::string name{};
    std::optional<std::string> token{};
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    std::optional<std::string> error{};
};

[[nodiscard]] OscCommandRequest oscCommandRequest(const OscMessage &message);

// One message as its datagram: integers as int32 (clamped), reals as float32, texts as s (cut
// at a NUL), booleans as T or F. Empty for an address liblo refuses.
[[nodiscard]] std::string encodeOscMessage(const std::string &address,
                                           const std::vector<models::OscValue> &args);

inline constexpr std::string_view oscAddressPrefix = "/chronel/";
// Bundles nest; deeper ones and longer lists are refused rather than followed.
inline constexpr int maxOscBundleDepth = 4;
inline constexpr std::size_t maxOscMessagesPerPacket = 32;

} // namespace chronel::services
