#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace chronel::services {

// The compact JSON texts the server sends: the plain form of the state (/api/status, the reply to a
// hello) and the viewer form (every push to the displays). The running order's array is encoded
// once per list and shared by every state that holds the same list, so encoding a state costs the
// same whatever the number of timers; only joining the parts into one text grows with it.
// Main thread only: the shared array is kept from one call to the next.

// A state's text in three parts; text() is the whole of it.
struct EncodedState {
    std::string head{};                          // up to and including "timers":
    std::shared_ptr<const std::string> timers{}; // the running order's array, never null
    std::string tail{};                          // everything after the array

    [[nodiscard]] std::size_t size() const { return head.size() + timers->size() + tail.size(); }
    void appendTo(std::string &out) const;
    [[nodiscard]] std::string text() const;
};

// The timers' notes are for the operator: they go out whole, or as empty texts (the key stays, so
// the form reads the same).
enum class Notes { shown, blank };

// The plain form: text() is dumpCompact(state.toJson()), the notes blanked when asked.
[[nodiscard]] EncodedState encodeStateParts(const models::RoomState &state, Notes notes = Notes::shown);
// The viewer form, written here only: the plain form with the notes blanked (no display shows
// them), followed by "running", "remaining_ms" and "started_at" of the transport and, when a
// timer of the list is current, "timer" with its "id", "name" (the title), "duration_ms",
// "warn_yellow_ms" and "warn_red_ms".
[[nodiscard]] EncodedState encodeViewerStateParts(const models::RoomState &state);

[[nodiscard]] std::string encodeState(const models::RoomState &state, Notes notes = Notes::shown);
[[nodiscard]] std::string encodeViewerState(const models::RoomState &state);

// {"type":"state","data":<encoded state>}.
[[nodiscard]] std::string encodeStateMessage(std::string_view encodedState);
// {"type":"state","seq":<seq>,"data":<encoded state>}: the whole state for a lean display, with the
// number of the last change it takes the place of.
[[nodiscard]] std::string encodeStateMessage(std::string_view encodedState, std::uint64_t seq);
// {"type":"changes","seq":<seq>,"data":<changes>}: what changed for the lean displays, numbered one
// after the previous message; a display that missed one asks for the whole state again.
[[nodiscard]] std::string encodeChangesMessage(const models::Json &changes, std::uint64_t seq);
[[nodiscard]] std::string encodeStateMessage(const EncodedState &encodedState);

} // namespace chronel::services
