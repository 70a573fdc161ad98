#pragma once

#include <optional>
#include <string_view>

namespace chronel::models {

// What a browser session may do. Régie: everything; Plateau: read the show and send messages, no
// transport or editing; Lecture: read only.
enum class SessionRole { regie, plateau, lecture };

// "regie", "plateau", "lecture" as the API writes them.
[[nodiscard]] std::string_view sessionRoleName(SessionRole role);
[[nodiscard]] std::optional<SessionRole> parseSessionRole(std::string_view name);

} // namespace chronel::models
