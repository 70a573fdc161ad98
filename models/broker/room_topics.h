#pragma once

#include <string>
#include <string_view>

namespace chronel::models {

inline constexpr std::string_view defaultTopicPrefix = "chronel/v1";

// A room's name on a broker: 1 to 64 of a-z, 0-9 and "-", not starting or ending with "-", so it
// is one topic level that needs no escaping and matches no wildcard.
[[nodiscard]] bool isRoomSlug(std::string_view room);

// A topic prefix: 1 to 200 bytes of printable ASCII without the wildcards "+" and "#", not
// starting or ending with "/" and without empty levels ("a//b").
[[nodiscard]] bool isTopicPrefix(std::string_view prefix);

// What a room publishes and listens to, under <prefix>/rooms/<room>/.
struct RoomTopics {
    std::string state{};
    std::string changes{};
    std::string schedule{};
    std::string presence{};
    std::string commands{};
};

[[nodiscard]] RoomTopics roomTopics(std::string_view prefix, std::string_view room);

// Every room's topics under the prefix, as a subscription filter ("<prefix>/rooms/+/<leaf>").
[[nodiscard]] std::string everyRoomFilter(std::string_view prefix, std::string_view leaf);

} // namespace chronel::models
