#pragma once

#include "models/json_read.h"

#include <optional>
#include <string>

namespace chronel::models {

// The chimes the window plays at the show's moments, each on or off, with their volume. Saved
// with the show; a show saved without them plays none.
struct ShowSounds {
    bool warning{};
    bool danger{};
    bool zero{};
    bool overtimeMinute{};
    double volume{0.8}; // from 0 to 1

    // {"warning", "danger", "zero", "overtime_minute", "volume"}.
    [[nodiscard]] Json toJson() const;
};

// A sounds object read over the given one: the keys it has replace theirs, the others stay.
// On a bad value, nothing, with the key at fault and why.
struct ShowSoundsRead {
    std::optional<ShowSounds> sounds{};
    std::string field{};
    std::string error{};
};
[[nodiscard]] ShowSoundsRead readShowSounds(const Json &value, const ShowSounds &base);

} // namespace chronel::models
