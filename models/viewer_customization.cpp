/*
 * Turns the displays' look to and from JSON and makes changed copies of it. No function here
 * alters the object it is called on: copyWith overlays the given changes, while removeBackground
 * and removeLogo clear the one thing copyWith cannot. fromJson and toJson use the same seven keys,
 * so a key added to one belongs in the other too.
 */
#include "models/viewer_customization.h"

namespace chronel::models {

namespace {

Json orNull(const std::optional<std::string> &value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// A field left empty in the changes keeps its present value, so passing no URL can never erase
// one. The background colour has no counterpart in Changes and is carried over by hand; left out
// of this list, it would be lost on every copy.
ViewerCustomization ViewerCustomization::copyWith(const Changes &changes) const {
    return {.logoUrl = changes.logoUrl ? changes.logoUrl : logoUrl,
            .backgroundUrl = changes.backgroundUrl ? changes.backgroundUrl : backgroundUrl,
            .backgroundColor = backgroundColor,
            .logoScale = changes.logoScale.value_or(logoScale),
            .logoPosition = changes.logoPosition.value_or(logoPosition),
            .showCurrentTime = changes.showCurrentTime.value_or(showCurrentTime),
            .showTimecode = changes.showTimecode.value_or(showTimecode)};
}

ViewerCustomization ViewerCustomization::removeBackground() const {
    ViewerCustomization copy = *this;
    copy.backgroundUrl.reset();
    return copy;
}

ViewerCustomization ViewerCustomization::removeLogo() const {
    ViewerCustomization copy = *this;
    copy.logoUrl.reset();
    return copy;
}

bool ViewerCustomization::isLogoPosition(const std::string &position) {
    return position == "top-left" || position == "top-right" || position == "bottom-left" ||
           position == "bottom-right";
}

ViewerCustomization ViewerCustomization::fromJson(const Json &object) {
    // Checked first, so that the reads below work on an object.
    requireObject(object, "customization");
    return {.logoUrl = optionalString(object, "logo_url"),
            .backgroundUrl = optionalString(object, "background_url"),
            .backgroundColor = optionalString(object, "background_color"),
            .logoScale = optionalNumber(object, "logo_scale").value_or(1.0),
            .logoPosition = optionalString(object, "logo_position").value_or("top-left"),
            .showCurrentTime = optionalBool(object, "show_current_time").value_or(false),
            .showTimecode = optionalBool(object, "show_timecode").value_or(false)};
}

Json ViewerCustomization::toJson() const {
    Json object = Json::object();
    // An unset text is written as null rather than left out, so the form has all seven keys
    // whatever is set.
    object["logo_url"] = orNull(logoUrl);
    object["background_url"] = orNull(backgroundUrl);
    object["background_color"] = orNull(backgroundColor);
    object["logo_scale"] = logoScale;
    object["logo_position"] = logoPosition;
    object["show_current_time"] = showCurrentTime;
    object["show_timecode"] = showTimecode;
    return object;
}

} // namespace chronel::models
