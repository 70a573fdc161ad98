#pragma once

#include "models/json_read.h"
#include "models/speaker_message.h"

#include <cstddef>
#include <string>
#include <vector>

namespace chronel::models {

// A ready message of the show, with its colour: the message panel's buttons and the keys 1 to 9
// show it on the displays.
struct MessagePreset {
    std::string text{};
    MessageColor color{MessageColor::green};
};

inline constexpr std::size_t maxMessagePresets = 9;

// The list as a show keeps it: at most maxMessagePresets, none with an empty text (those are
// dropped, in order).
[[nodiscard]] std::vector<MessagePreset> usableMessagePresets(std::vector<MessagePreset> presets);

// [{"text": "...", "color": "orange"}, ...]
[[nodiscard]] Json messagePresetsToJson(const std::vector<MessagePreset> &presets);
// The form above. Throws JsonFormatError on anything but an array of such objects (an unknown
// colour included); the list that comes back is usable.
[[nodiscard]] std::vector<MessagePreset> messagePresetsFromJson(const Json &array);

} // namespace chronel::models
