#pragma once

#include "models/json_read.h"

#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

enum class MessageColor { green, orange, red };

[[nodiscard]] std::string_view messageColorName(MessageColor color);
[[nodiscard]] std::optional<MessageColor> messageColorFromName(std::string_view name);

// The message shown to the speaker. flash is true only for a short pulse.
struct SpeakerMessage {
    std::string text{};
    MessageColor color{MessageColor::green};
    bool visible{};
    bool flash{};

    struct Changes {
        std::optional<bool> flash{};
        std::optional<bool> visible{};
    };
    // text and colour are always carried over.
    [[nodiscard]] SpeakerMessage copyWith(const Changes &changes) const {
        return {.text = text,
                .color = color,
                .visible = changes.visible.value_or(visible),
                .flash = changes.flash.value_or(flash)};
    }

    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
