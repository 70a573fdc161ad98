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
    // The port the viewer server last bound; the next start tries it first. None: never started.
    std::optional<int> serverPort{};
    // Names the machine is also reached by, besides its own (e.g. the DNS name the venue gives
    // it), separated by commas or spaces; the viewer server answers 421 to any other.
    std::string allowedHostNames{};

    struct Changes {
        std::optional<bool> autoStartServer{};
        std::optional<std::string> selectedNetworkInterface{};
        std::optional<bool> timecodeListening{};
        std::optional<std::string> timecodeNetworkInterface{};
        std::optional<int> serverPort{};
        std::optional<std::string> allowedHostNames{};
    };
    [[nodiscard]] AppSettings copyWith(const Changes &changes) const {
        return {
            .autoStartServer = changes.autoStartServer.value_or(autoStartServer),
            .selectedNetworkInterface = changes.selectedNetworkInterface ? changes.selectedNetworkInterface
                                                                         : selectedNetworkInterface,
            .timecodeNetworkInterface = changes.timecodeNetworkInterface ? changes.timecodeNetworkInterface
                                                                         : timecodeNetworkInterface,
            .timecodeListening = changes.timecodeListening.value_or(timecodeListening),
            .serverPort = changes.serverPort ? changes.serverPort : serverPort,
            .allowedHostNames = changes.allowedHostNames.value_or(allowedHostNames)};
    }

    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
