/*
 * Maps colours to their text names and back and writes a message as JSON; the reverse lookup
 * compares against the forward switch, so the names stand in one place.
 */
#include "models/speaker_message.h"

namespace chronel::models {

std::string_view messageColorName(MessageColor color) {
    switch (color) {
    case MessageColor::green:
        return "green";
    case MessageColor::orange:
        return "orange";
    case MessageColor::red:
        return "red";
    }
    return "green";
}

std::optional<MessageColor> messageColorFromName(std::string_view name) {
    // A colour missing from this list could be written but not read back.
    for (MessageColor color : {MessageColor::green, MessageColor::orange, MessageColor::red}) {
        if (messageColorName(color) == name) {
            return color;
        }
    }
    return std::nullopt;
}

Json SpeakerMessage::toJson() const {
    Json object = Json::object();
    object["text"] = text;
    object["color"] = messageColorName(color);
    object["visible"] = visible;
    object["flash"] = flash;
    return object;
}

} // namespace chronel::models
