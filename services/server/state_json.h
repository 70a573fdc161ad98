#pragma once

#include "models/room_state.h"

#include <string>
#include <string_view>

namespace chronel::services {

// The compact JSON texts the server sends, byte for byte the same as dumping the JSON forms, but
// written without building a JSON tree for the running order: at a hundred timers that tree is
// most of the cost of a status request or of a broadcast.

// Same text as dumpCompact(state.toJson()).
[[nodiscard]] std::string encodeState(const models::RoomState &state);

// Same text as dumpCompact(ChronelServer::_formatStateForViewer(state)).
[[nodiscard]] std::string encodeViewerState(const models::RoomState &state);

// {"type":"state","data":<encoded state>}.
[[nodiscard]] std::string encodeStateMessage(std::string_view encodedState);

// A JSON string as dumpCompact writes it: UTF-8 kept, invalid UTF-8 replaced.
void appendJsonString(std::string &out, std::string_view text);

} // namespace chronel::services
