#pragma once

#include "models/json_read.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The text cut to at most maxBytes bytes, never inside a UTF-8 sequence; line breaks, tabs and
// other control characters become spaces, so a text from a display stays one line.
[[nodiscard]] std::string boundedText(std::string_view text, std::size_t maxBytes);

// What a display page can show: everything, the countdown alone, the stage manager's panel, or
// what comes next. Wire names "full", "timer", "schedule", "next".
enum class DisplayView { full, timer, schedule, next };

[[nodiscard]] std::string_view displayViewName(DisplayView view);
[[nodiscard]] std::optional<DisplayView> displayViewFromName(std::string_view name);

// The part the operator gives one screen from the window, over what its address asks for.
struct DisplayRole {
    // Empty: the view its address asks for.
    std::optional<DisplayView> view{};
    // Black on this screen alone, whatever the show's blackout.
    bool blackout{};

    [[nodiscard]] bool isDefault() const { return !view && !blackout; }
    // {"view": "schedule" or null, "blackout": false}: the data of the "role" message a display
    // page is sent.
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const DisplayRole &, const DisplayRole &) = default;
};

// What the operator gave each display, by the id the display keeps for itself: a name and a role.
// Bounded: a name holds at most maxNameBytes, an id at most maxIdBytes, and past maxEntries the
// display set longest ago is forgotten first.
class DisplayProfiles {
public:
    static constexpr std::size_t maxEntries = 1000;
    static constexpr std::size_t maxNameBytes = 240; // 60 characters of any script
    static constexpr std::size_t maxIdBytes = 128;

    [[nodiscard]] std::optional<std::string> nameOf(const std::string &id) const;
    // The name trimmed and bounded; an empty one forgets it. False when nothing changed (or the id
    // is empty or too long to be a display's).
    bool setName(const std::string &id, const std::string &name);
    // The default role when none was given.
    [[nodiscard]] DisplayRole roleOf(const std::string &id) const;
    // False when nothing changed, or the id cannot be a display's.
    bool setRole(const std::string &id, const DisplayRole &role);
    [[nodiscard]] std::size_t size() const { return _entries.size(); }
    // Whether the id can be set without forgetting another display.
    [[nodiscard]] bool hasRoomFor(const std::string &id) const {
        return _entries.size() < maxEntries || _find(id) != nullptr;
    }

    // [{"id": "...", "name": "...", "view": "schedule", "blackout": true}, ...], the display set
    // longest ago first; "view" and "blackout" only when given.
    [[nodiscard]] Json toJson() const;
    // Entries that are not an object with an id are skipped, an unknown view is none; bounds apply
    // as on setName.
    [[nodiscard]] static DisplayProfiles fromJson(const Json &json);

private:
    struct _Entry {
        std::string id{};
        std::string name{};
        DisplayRole role{};
    };
    // Puts the entry changed last at the end, or drops it when it holds nothing any more.
    bool _store(const std::string &id, const std::string &name, const DisplayRole &role);
    [[nodiscard]] const _Entry *_find(const std::string &id) const;

    std::vector<_Entry> _entries; // set longest ago first
};

} // namespace chronel::models
