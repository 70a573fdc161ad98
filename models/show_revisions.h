#pragma once

#include "models/chronel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace chronel::models {

struct RoomState;

// How far the show's edits have gone: one number that grows with every change of the running
// order, the show settings or the displays' look, and for each of them the number at which it last
// changed. A client that read the show at revision R may change an item only while the item's own
// number is not above R. The transport, the message and the timecode are no edits and move none.
struct ShowRevisions {
    std::uint64_t show{};
    // The running order as a whole: a timer added, changed, moved or taken out.
    std::uint64_t list{};
    // Automatic advance, overtime, planned start, blackout, the ready messages.
    std::uint64_t settings{};
    std::uint64_t look{};
    // Each timer's, by id; shared by every state that does not change the running order.
    std::shared_ptr<const std::unordered_map<std::string, std::uint64_t>> timers{};

    // The timer's number, or 0 for an id not in the list.
    [[nodiscard]] std::uint64_t timer(const std::string &id) const;

    // The numbers after the show went from before to after: the items that changed take the next
    // show number; unchanged, everything stays as it is.
    [[nodiscard]] ShowRevisions advanced(const RoomState &before, const RoomState &after) const;
};

} // namespace chronel::models
