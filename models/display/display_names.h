#pragma once

#include "models/json_read.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chronel::models {

// The text cut to at most maxBytes bytes, never inside a UTF-8 sequence; line breaks, tabs and
// other control characters become spaces, so a text from a display stays one line.
[[nodiscard]] std::string boundedText(std::string_view text, std::size_t maxBytes);

// The names the operator gave the displays, by the id each display keeps for itself. Bounded: a
// name holds at most maxNameBytes, an id at most maxIdBytes, and past maxEntries the name given
// longest ago is forgotten first.
class DisplayNames {
public:
    static constexpr std::size_t maxEntries = 1000;
    static constexpr std::size_t maxNameBytes = 240; // 60 characters of any script
    static constexpr std::size_t maxIdBytes = 128;

    [[nodiscard]] std::optional<std::string> nameOf(const std::string &id) const;
    // The name trimmed and bounded; an empty one forgets the id. False when nothing changed (or
    // the id is empty or too long to be a display's).
    bool setName(const std::string &id, const std::string &name);
    [[nodiscard]] std::size_t size() const { return _entries.size(); }

    // [{"id": "...", "name": "..."}, ...], the name given longest ago first.
    [[nodiscard]] Json toJson() const;
    // Entries that are not an object with two texts are skipped; bounds apply as on setName.
    [[nodiscard]] static DisplayNames fromJson(const Json &json);

private:
    std::vector<std::pair<std::string, std::string>> _entries; // oldest first
};

} // namespace chronel::models
