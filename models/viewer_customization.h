#pragma once

#include "models/json_read.h"

#include <optional>
#include <string>

namespace chronel::models {

// The look of the displays.
struct ViewerCustomization {
    std::optional<std::string> logoUrl{};
    std::optional<std::string> backgroundUrl{};
    std::optional<std::string> backgroundColor{}; // only ever set by fromJson
    double logoScale{1.0};
    std::string logoPosition{"top-left"};
    bool showCurrentTime{};
    bool showTimecode{};

    struct Changes {
        std::optional<std::string> backgroundUrl{};
        std::optional<std::string> logoPosition{};
        std::optional<double> logoScale{};
        std::optional<std::string> logoUrl{};
        std::optional<bool> showCurrentTime{};
        std::optional<bool> showTimecode{};
    };
    [[nodiscard]] ViewerCustomization copyWith(const Changes &changes) const;
    [[nodiscard]] ViewerCustomization removeBackground() const;
    [[nodiscard]] ViewerCustomization removeLogo() const;

    // One of the four corners the displays put a logo in ("top-left", "top-right", "bottom-left",
    // "bottom-right").
    [[nodiscard]] static bool isLogoPosition(const std::string &position);

    // Every key is optional; a value of the wrong type throws JsonFormatError.
    [[nodiscard]] static ViewerCustomization fromJson(const Json &object);
    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
