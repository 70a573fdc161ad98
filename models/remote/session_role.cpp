/*
 * Turns session roles into their API names and back through one shared table, and decides by a
 * switch which rights a role holds.
 */
#include "models/remote/session_role.h"

#include <array>
#include <utility>

namespace chronel::models {

namespace {

constexpr std::array<std::pair<SessionRole, std::string_view>, 3> names{{
    {SessionRole::regie, "regie"},
    {SessionRole::plateau, "plateau"},
    {SessionRole::lecture, "lecture"},
}};

} // namespace

std::string_view sessionRoleName(SessionRole role) {
    for (const auto &[known, name] : names) {
        if (known == role) {
            return name;
        }
    }
    // Reached for a value that is not in the table: it gets the name of the read-only role.
    return "lecture";
}

std::optional<SessionRole> parseSessionRole(std::string_view name) {
    for (const auto &[role, known] : names) {
        if (known == name) {
            return role;
        }
    }
    return std::nullopt;
}

bool roleAllows(SessionRole role, CommandRight right) {
    switch (role) {
    case SessionRole::regie:
        return true;
    case SessionRole::plateau:
        return right == CommandRight::read || right == CommandRight::messages;
    case SessionRole::lecture:
        return right == CommandRight::read;
    }
    // A value outside the enumerators matches no case and is refused every right.
    return false;
}

} // namespace chronel::models
