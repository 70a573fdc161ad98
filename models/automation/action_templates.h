#pragma once

#include "models/automation/automation_rules.h"
#include "models/room_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chronel::models {

// What the templates of an action read, for one moment of the show: "{title}", "{speaker}",
// "{timer_id}", "{remaining_s}" (whole seconds left, cut), "{remaining}" (as the countdown shows
// it, "04:59" or "+00:12"), "{overtime_s}", "{duration_s}", "{position}" (from 1; 0 without a
// current timer), "{count}", "{message}" (the text shown, or empty) and "{event}" ("danger").
struct TemplateValues {
    std::vector<std::pair<std::string, std::string>> values{};

    // The value of a name; none for a name that is no template.
    [[nodiscard]] const std::string *find(std::string_view name) const;
};

[[nodiscard]] TemplateValues templateValues(const RoomState &state, std::int64_t nowMs,
                                            AutomationTrigger event);
// Whether the template's value is a whole number, sent to OSC as one.
[[nodiscard]] bool isNumericTemplate(std::string_view name);

// How a filled value is written into its place: as it is (a body, an OSC text), percent-encoded
// (a URL's path or query) or on one line (a header's value).
enum class TemplateEscape { none, url, oneLine };

// The text with each "{name}" of a known name replaced by its value; anything else, braces of a
// JSON body included, stays as written.
[[nodiscard]] std::string fillTemplates(std::string_view text, const TemplateValues &values,
                                        TemplateEscape escape = TemplateEscape::none);
// The URL with templates filled in its path and query only: its scheme, host and port stay the
// rule's whatever the show holds.
[[nodiscard]] std::string fillUrl(std::string_view url, const TemplateValues &values);
// An OSC argument: a text that is exactly one numeric template becomes an integer.
[[nodiscard]] OscValue fillOscArgument(const OscValue &argument, const TemplateValues &values);

} // namespace chronel::models
