#pragma once

#include "models/json_read.h"

#include <optional>
#include <string>

namespace chronel::models {

// The operator's machine-level choices, kept in the preference store.
struct AppSettings {
    bool autoStartServer{};
    std::optional<std::string> selectedNetworkInterface{};
    std::optional<std::string> timecodeNetworkInterface{}; // none: all interfaces
    bool timecodeListening{};

    struct Changes {
        std::optional<bool> autoStartServer{};
        std::optional<std::string> selectedNetworkInterface{};
        std::optional<bool> timecodeListening{};
        std::optional<std::string> timecodeNetworkInterface{};
    };
    [[nodiscard]] AppSettings copyWith(const Changes &changes) const {
        return {
            .autoStartServer = changes.autoStartServer.value_or(autoStartServer),
            .selectedNetworkInterface = changes.selectedNetworkInterface ? changes.selectedNetworkInterface
                                                                         : selectedNetworkInterface,
            .timecodeNetworkInterface = changes.timecodeNetworkInterface ? changes.timecodeNetworkInterface
                                                                         : timecodeNetworkInterface,
            .timecodeListening = changes.timecodeListening.value_or(timecodeListening)};
    }

    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
