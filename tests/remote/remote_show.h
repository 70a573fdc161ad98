#pragma once

#include "models/chronel.h"
#include "models/room_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chronel::testing {

inline models::Chronel remoteTimer(const std::string &id, std::int64_t durationMs) {
    return models::Chronel::create({.id = id, .title = "Timer " + id, .durationMs = durationMs});
}

// The running order the remote tests start from: A, B and C of 10 s, 20 s and 30 s.
inline std::vector<models::Chronel> threeRemoteTimers() {
    return {remoteTimer("A", 10'000), remoteTimer("B", 20'000), remoteTimer("C", 30'000)};
}

// What a remote command can change, in one line, so a table row can say what it expects:
// "B running 8000 | Salut orange shown flash | blackout auto".
inline std::string describeShow(const models::RoomState &state, std::int64_t nowMs) {
    std::string text = state.currentId.value_or("-");
    text += state.transport.running ? " running " : " stopped ";
    text += std::to_string(state.transport.liveRemainingMs(nowMs));
    text += " | " + (state.message.text.empty() ? std::string("-") : state.message.text) + " " +
            std::string(models::messageColorName(state.message.color)) +
            (state.message.visible ? " shown" : " hidden") + (state.message.flash ? " flash" : "");
    text += " |";
    text += state.blackout ? " blackout" : "";
    text += state.autoAdvance ? " auto" : "";
    return text;
}

} // namespace chronel::testing
