/*
 * Maps timer kinds and end actions to their JSON names and back, and answers which kinds reach
 * zero or have a running time. Two tables hold the names, and a pair of templates searches them in
 * either direction, so a name is written in one place for both.
 */
#include "models/timer_kind.h"

#include <array>
#include <cstdint>
#include <utility>

namespace chronel::models {

namespace {

// The first entry is the fallback of nameIn, so countdown must stay first; a kind left out here
// would be written as "countdown".
constexpr std::array<std::pair<TimerKind, std::string_view>, 5> kindNames{
    {{TimerKind::countdown, "countdown"},
     {TimerKind::until, "until"},
     {TimerKind::countup, "countup"},
     {TimerKind::clock, "clock"},
     {TimerKind::none, "none"}}};

// Here the fallback is "stop", again by being first.
constexpr std::array<std::pair<EndAction, std::string_view>, 5> actionNames{
    {{EndAction::stop, "stop"},
     {EndAction::overtime, "overtime"},
     {EndAction::selectNext, "select_next"},
     {EndAction::startNext, "start_next"},
     {EndAction::hide, "hide"}}};

template <typename Enum, std::size_t N>
std::string_view nameIn(const std::array<std::pair<Enum, std::string_view>, N> &names, Enum value) {
    for (const auto &[entry, name] : names) {
        if (entry == value) {
            return name;
        }
    }
    return names.front().second;
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueIn(const std::array<std::pair<Enum, std::string_view>, N> &names,
                            std::string_view name) {
    for (const auto &[entry, entryName] : names) {
        if (entryName == name) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view kindName(TimerKind kind) {
    return nameIn(kindNames, kind);
}

// The text "none" gives TimerKind::none, whereas an unknown text gives an empty optional; callers
// must not confuse the two.
std::optional<TimerKind> kindFromName(std::string_view name) {
    return valueIn(kindNames, name);
}

std::string_view endActionName(EndAction action) {
    return nameIn(actionNames, action);
}

std::optional<EndAction> endActionFromName(std::string_view name) {
    return valueIn(actionNames, name);
}

bool kindReachesZero(TimerKind kind, std::int64_t durationMs) {
    // A countup with duration 0 has no target and so no end; with 60000 it has one.
    return kind == TimerKind::countdown || kind == TimerKind::until ||
           (kind == TimerKind::countup && durationMs > 0);
}

bool kindHasTransport(TimerKind kind) {
    return kind == TimerKind::countdown || kind == TimerKind::until || kind == TimerKind::countup;
}

} // namespace chronel::models
