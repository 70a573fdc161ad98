/*
 * Builds the JSON texts of a state by encoding the running order and the rest separately. The
 * timers' array is kept for the last list seen, while everything else is encoded afresh on each
 * call with an empty list in its place. That text is then cut at the empty array, giving a head
 * and a tail around the shared one. The message functions wrap an encoded state or a set of
 * changes in an envelope with a "type" and, for some, a "seq".
 */
#include "services/server/state_json.h"

#include "models/json_read.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chronel::services {

namespace {

// The running order's array as the timers' own JSON form writes it (with their notes, and with
// them blanked, made when first asked), with the first position of each id for the viewer form's
// current timer.
struct EncodedTimerList {
    models::TimerList list{}; // held, so no other list can take its address while it is cached
    std::shared_ptr<const std::string> text{};
    std::shared_ptr<const std::string> blankNotes{};
    // The keys are views of the ids inside the held list, so they stay valid only as long as that
    // list is kept.
    std::unordered_map<std::string_view, std::size_t> firstIndex{};

    [[nodiscard]] std::shared_ptr<const std::string> array(Notes notes);
};

std::shared_ptr<const std::string> encodeArray(const models::TimerList &timers, Notes notes) {
    models::Json array = models::Json::array();
    for (const models::Chronel &timer : *timers) {
        models::Json object = timer.toJson();
        if (notes == Notes::blank) {
            object["notes"] = "";
        }
        array.push_back(std::move(object));
    }
    return std::make_shared<const std::string>(models::dumpCompact(array));
}

// The blanked array is made at most once per list. When no timer has notes, both forms would read
// the same, so the plain text is shared and nothing is encoded again.
std::shared_ptr<const std::string> EncodedTimerList::array(Notes notes) {
    if (notes == Notes::shown) {
        return text;
    }
    if (!blankNotes) {
        const bool anyNotes = std::any_of(list->begin(), list->end(),
                                          [](const models::Chronel &timer) { return !timer.notes.empty(); });
        blankNotes = anyNotes ? encodeArray(list, Notes::blank) : text;
    }
    return blankNotes;
}

// Only one list is remembered, so alternating between two encodes on every call. The returned
// reference is to that single entry, which the next call with another list overwrites.
EncodedTimerList &encodedTimerList(const models::TimerList &timers) {
    static EncodedTimerList last;
    // The text is null until a first list has been encoded, so the empty starting entry never
    // counts as a match.
    if (last.list == timers && last.text) {
        return last;
    }
    EncodedTimerList encoded{.list = timers, .text = encodeArray(timers, Notes::shown)};
    encoded.firstIndex.reserve(timers->size());
    for (std::size_t i = 0; i < timers->size(); ++i) {
        encoded.firstIndex.emplace((*timers)[i].id, i); // an id seen before keeps its first position
    }
    // Replaced only once complete: if encoding throws, the previous entry stays whole.
    last = std::move(encoded);
    return last;
}

// Splits the text of a state encoded without timers around its empty running order.
EncodedState splitAroundTimers(const std::string &textWithoutTimers,
                               std::shared_ptr<const std::string> timers) {
    // Only "version" and "utc_now", two numbers, come before the key, so the first match is it.
    static constexpr std::string_view emptyTimers = R"("timers":[])";
    const std::size_t at = textWithoutTimers.find(emptyTimers);
    // Steps back over the two brackets so the head ends at the colon. With
    // {"version":1,"utc_now":5,"timers":[] the key is found at 25 and is 11 long, so the array
    // starts at 34 and the tail at 36.
    const std::size_t arrayAt = at + emptyTimers.size() - 2;
    return {.head = textWithoutTimers.substr(0, arrayAt),
            .timers = std::move(timers),
            .tail = textWithoutTimers.substr(arrayAt + 2)};
}

} // namespace

void EncodedState::appendTo(std::string &out) const {
    out += head;
    out += *timers;
    out += tail;
}

std::string EncodedState::text() const {
    std::string out;
    out.reserve(size());
    appendTo(out);
    return out;
}

EncodedState encodeStateParts(const models::RoomState &state, Notes notes) {
    EncodedTimerList &timers = encodedTimerList(state.timers);
    // The copy with an empty list keeps toJson from walking the timers again and leaves the marker
    // that the split looks for.
    const models::RoomState withoutTimers = state.copyWith({.timers = models::emptyTimerList()});
    return splitAroundTimers(models::dumpCompact(withoutTimers.toJson()), timers.array(notes));
}

EncodedState encodeViewerStateParts(const models::RoomState &state) {
    EncodedTimerList &timers = encodedTimerList(state.timers);
    const models::RoomState withoutTimers = state.copyWith({.timers = models::emptyTimerList()});
    models::Json object = withoutTimers.toJson();
    object["running"] = state.transport.running;
    object["remaining_ms"] = state.transport.remainingMs;
    object["started_at"] =
        state.transport.startedAt ? models::Json(*state.transport.startedAt) : models::Json(nullptr);
    if (state.currentId) {
        const auto found = timers.firstIndex.find(*state.currentId);
        // A current id that is not in the list leaves "timer" out altogether. The position found
        // fits state.timers because the index was built from that same list.
        if (found != timers.firstIndex.end()) {
            const models::Chronel &timer = (*state.timers)[found->second];
            models::Json shortTimer = models::Json::object();
            shortTimer["id"] = timer.id;
            shortTimer["name"] = timer.title;
            shortTimer["duration_ms"] = timer.durationMs;
            shortTimer["warn_yellow_ms"] = timer.warnYellowMs;
            shortTimer["warn_red_ms"] = timer.warnRedMs;
            object["timer"] = std::move(shortTimer);
        }
    }
    return splitAroundTimers(models::dumpCompact(object), timers.array(Notes::blank));
}

std::string encodeState(const models::RoomState &state, Notes notes) {
    return encodeStateParts(state, notes).text();
}

std::string encodeViewerState(const models::RoomState &state) {
    return encodeViewerStateParts(state).text();
}

std::string encodeStateMessage(std::string_view encodedState) {
    std::string text;
    // The fixed text is 23 characters before the state and one after, so 24 makes the reservation
    // exact. The state goes in as it is and must already be valid JSON.
    text.reserve(encodedState.size() + 24);
    text += R"({"type":"state","data":)";
    text += encodedState;
    text += '}';
    return text;
}

std::string encodeStateMessage(std::string_view encodedState, std::uint64_t seq) {
    std::string text;
    // The fixed text takes 31 characters, which leaves 17 for the digits of seq; a longer number
    // only makes the string grow.
    text.reserve(encodedState.size() + 48);
    text += R"({"type":"state","seq":)";
    text += std::to_string(seq);
    text += R"(,"data":)";
    text += encodedState;
    text += '}';
    return text;
}

std::string encodeChangesMessage(const models::Json &changes, std::uint64_t seq) {
    models::Json message = models::Json::object();
    message["type"] = "changes";
    message["seq"] = seq;
    message["data"] = changes;
    return models::dumpCompact(message);
}

// Appends the three parts straight into the message, which saves joining them into a text of their
// own first.
std::string encodeStateMessage(const EncodedState &encodedState) {
    std::string text;
    text.reserve(encodedState.size() + 24);
    text += R"({"type":"state","data":)";
    encodedState.appendTo(text);
    text += '}';
    return text;
}

} // namespace chronel::services
