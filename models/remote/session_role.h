#pragma once

#include "models/commands/show_command.h"

#include <optional>
#include <string_view>

namespace chronel::models {

// What a browser session may do. Régie: everything; Plateau: read the show and send messages, no
// transport or editing; Lecture: read only.
enum class SessionRole { regie, plateau, lecture };

// "regie", "plateau", "lecture" as the API writes them.
[[nodiscard]] std::string_view sessionRoleName(SessionRole role);
[[nodiscard]] std::optional<SessionRole> parseSessionRole(std::string_view name);
// Whether a session of the role holds the right.
[[nodiscard]] bool roleAllows(SessionRole role, CommandRight right);

} // namespace chronel::models
