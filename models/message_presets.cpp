/*
 * Converts the list of ready messages to and from JSON and trims it to its allowed form. Reading
 * validates each entry before trimming, while writing emits the list as given.
 */
#include "models/message_presets.h"

#include <algorithm>

namespace chronel::models {

std::vector<MessagePreset> usableMessagePresets(std::vector<MessagePreset> presets) {
    // Empty texts go before the cut, so they take up no place: of ten presets with one empty, the
    // other nine all stay.
    std::erase_if(presets, [](const MessagePreset &preset) { return preset.text.empty(); });
    if (presets.size() > maxMessagePresets) {
        presets.resize(maxMessagePresets);
    }
    return presets;
}

Json messagePresetsToJson(const std::vector<MessagePreset> &presets) {
    Json array = Json::array();
    for (const MessagePreset &preset : presets) {
        Json object = Json::object();
        object["text"] = preset.text;
        object["color"] = std::string(messageColorName(preset.color));
        array.push_back(std::move(object));
    }
    return array;
}

std::vector<MessagePreset> messagePresetsFromJson(const Json &array) {
    if (!array.is_array()) {
        throw JsonFormatError("clé \"message_presets\": tableau attendu");
    }
    std::vector<MessagePreset> presets;
    for (const Json &object : array) {
        requireObject(object, "message_presets");
        const std::string color = optionalString(object, "color").value_or("green");
        const std::optional<MessageColor> known = messageColorFromName(color);
        if (!known) {
            throw JsonFormatError("clé \"message_presets\": couleur inconnue \"" + color + "\"");
        }
        presets.push_back({.text = requireString(object, "text"), .color = *known});
    }
    // Trimming comes last, so an unknown colour fails the whole list even in an entry that would
    // have been dropped.
    return usableMessagePresets(std::move(presets));
}

} // namespace chronel::models
