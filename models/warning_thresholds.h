#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::models {

// The orange and red warnings of a timer as the operator types them: none for a warning left
// empty. An empty one takes its default (20 % or 5 % of the duration) but never crosses the one
// that was typed: an automatic orange rises to a red typed above it, an automatic red comes down
// to an orange typed below it.
struct TypedWarnings {
    std::optional<std::int64_t> yellowMs{};
    std::optional<std::int64_t> redMs{};
};

[[nodiscard]] std::int64_t automaticWarnYellowMs(std::int64_t durationMs, std::optional<std::int64_t> redMs);
[[nodiscard]] std::int64_t automaticWarnRedMs(std::int64_t durationMs, std::optional<std::int64_t> yellowMs);

struct Warnings {
    std::int64_t yellowMs{};
    std::int64_t redMs{};
};

// The warnings a timer gets, or why it cannot have them, in French, naming the values that were
// typed ("L'avertissement rouge (2:00) doit être inférieur ou égal à l'orange (1:00)").
struct WarningsChoice {
    std::optional<Warnings> warnings{};
    std::string refusal{};
};
[[nodiscard]] WarningsChoice chooseWarnings(std::int64_t durationMs, const TypedWarnings &typed);

// What an editor shows as typed for stored warnings: a warning equal to what it would be left
// empty shows empty, so that it follows a new duration.
[[nodiscard]] TypedWarnings typedWarnings(std::int64_t durationMs, std::int64_t yellowMs, std::int64_t redMs);

} // namespace chronel::models
