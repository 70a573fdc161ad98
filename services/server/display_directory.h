#pragma once

#include "models/display/display_profiles.h"
#include "models/speaker_message.h"
#include "services/server/display_info.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chronel::services {

// One display as the operator's list shows it: what it said of itself, the name and the role the
// operator gave it.
struct DisplayRow {
    DisplayInfo display{};
    // Empty when the operator has not named it.
    std::string name{};
    models::DisplayRole role{};
    // What identify shows on it: its name, or its address when unnamed.
    std::string label{};
};

// What a change of one display asks for; what is not given stays as it is.
struct DisplayChanges {
    std::optional<std::string> name{};
    // Given: the view it shows (none: the one its address asks for).
    std::optional<std::optional<models::DisplayView>> view{};
    std::optional<bool> blackout{};
};

// Unknown: no display of that number is connected; Anonymous: it has not said its id yet, so there
// is nothing to keep a name or a role under.
enum class DisplayChangeOutcome { Applied, Unknown, Anonymous };

// The operator's list of displays, as the server's routes reach it: the holder of the names and
// roles lives above the server, so it hands these in. Without all of them the routes answer 503.
struct DisplayDirectory {
    // In the list's order.
    std::function<std::vector<DisplayRow>()> list{};
    std::function<DisplayChangeOutcome(std::uint64_t displayId, const DisplayChanges &changes)> change{};
    // False when that display is gone.
    std::function<bool(std::uint64_t displayId)> identify{};
    // Shows the text on that display alone, over the show's message, until hidden (an empty text
    // hides it); false when that display is gone or is not the project's page.
    std::function<bool(std::uint64_t displayId, const std::string &text, models::MessageColor color)>
        message{};

    [[nodiscard]] bool isComplete() const { return list && change && identify && message; }
};

} // namespace chronel::services
