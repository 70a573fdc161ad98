#pragma once

#include "models/json_read.h"
#include "models/timecode_settings.h"

#include <optional>
#include <string>

namespace chronel::models {

// The operator's machine-level choices, kept in the preference store.
struct AppSettings {
    bool autoStartServer{};
    std::optional<std::string> selectedNetworkInterface{};
    // The timecode listeners: the switch, the interface, the protocols and the LTC input.
    TimeCodeSettings timecode{};
    // The port the viewer server last bound; the next start tries it first. None: never started.
    std::optional<int> serverPort{};
    // Names the machine is also reached by, besides its own (e.g. the DNS name the venue gives
    // it), separated by commas or spaces; the viewer server answers 421 to any other.
    std::string allowedHostNames{};
    // The window's server and screens panels folded down to their headings, as last left.
    bool serverPanelCollapsed{};
    bool screensPanelCollapsed{};
    // The audio output the window plays its chimes on, by its system id; empty: the default one.
    std::string soundOutput{};

    struct Changes {
        std::optional<bool> autoStartServer{};
        std::optional<std::string> selectedNetworkInterface{};
        std::optional<TimeCodeSettings> timecode{};
        std::optional<int> serverPort{};
        std::optional<std::string> allowedHostNames{};
        std::optional<bool> serverPanelCollapsed{};
        std::optional<bool> screensPanelCollapsed{};
        std::optional<std::string> soundOutput{};
    };
    [[nodiscard]] AppSettings copyWith(const Changes &changes) const {
        return {.autoStartServer = changes.autoStartServer.value_or(autoStartServer),
                .selectedNetworkInterface = changes.selectedNetworkInterface
                                                ? changes.selectedNetworkInterface
                                                : selectedNetworkInterface,
                .timecode = changes.timecode.value_or(timecode),
                .serverPort = changes.serverPort ? changes.serverPort : serverPort,
                .allowedHostNames = changes.allowedHostNames.value_or(allowedHostNames),
                .serverPanelCollapsed = changes.serverPanelCollapsed.value_or(serverPanelCollapsed),
                .screensPanelCollapsed = changes.screensPanelCollapsed.value_or(screensPanelCollapsed),
                .soundOutput = changes.soundOutput.value_or(soundOutput)};
    }

    // The panels' folds are the window's layout and the sound output this machine's own, not
    // settings to carry to another machine: left out.
    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
