/*
 * Checks the parts of a room's MQTT topics and joins them into topic names and filters. The
 * joining functions do not check their arguments, so the prefix and the room must have passed
 * isTopicPrefix and isRoomSlug beforehand.
 */
#include "models/broker/room_topics.h"

#include <algorithm>

namespace chronel::models {

bool isRoomSlug(std::string_view room) {
    // Emptiness is tested first because front() and back() are undefined on an empty view.
    if (room.empty() || room.size() > 64 || room.front() == '-' || room.back() == '-') {
        return false;
    }
    return std::all_of(room.begin(), room.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool isTopicPrefix(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > 200 || prefix.front() == '/' || prefix.back() == '/' ||
        prefix.find("//") != std::string_view::npos) {
        return false;
    }
    // Bytes above 127 fail whether char is signed (negative, so below the space) or unsigned.
    return std::all_of(prefix.begin(), prefix.end(),
                       [](char c) { return c > ' ' && c < 127 && c != '+' && c != '#'; });
}

RoomTopics roomTopics(std::string_view prefix, std::string_view room) {
    const std::string base = std::string(prefix) + "/rooms/" + std::string(room) + "/";
    return {.state = base + "state",
            .changes = base + "changes",
            .schedule = base + "schedule",
            .presence = base + "presence",
            .commands = base + "commands"};
}

std::string everyRoomFilter(std::string_view prefix, std::string_view leaf) {
    return std::string(prefix) + "/rooms/+/" + std::string(leaf);
}

} // namespace chronel::models
