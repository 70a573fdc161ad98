/*
 * Writes the chime switches and volume as JSON and reads them back as changes over a given base.
 * Reading works on a copy and stops at the first bad entry, so the caller gets either a complete
 * set or just the key at fault and why, never a half-applied change.
 */
#include "models/sound/show_sounds.h"

#include <array>
#include <utility>

namespace chronel::models {

Json ShowSounds::toJson() const {
    return {{"warning", warning},
            {"danger", danger},
            {"zero", zero},
            {"overtime_minute", overtimeMinute},
            {"volume", volume}};
}

ShowSoundsRead readShowSounds(const Json &value, const ShowSounds &base) {
    if (!value.is_object()) {
        return {.field = "sounds", .error = "expected an object"};
    }
    ShowSounds sounds = base;
    // Pointers into the local copy: a matching key writes straight to its flag, and base stays as
    // it was.
    const std::array<std::pair<const char *, bool *>, 4> switches = {
        {{"warning", &sounds.warning},
         {"danger", &sounds.danger},
         {"zero", &sounds.zero},
         {"overtime_minute", &sounds.overtimeMinute}}};
    for (const auto &[key, item] : value.items()) {
        bool known = false;
        for (const auto &[name, flag] : switches) {
            if (key == name) {
                if (!item.is_boolean()) {
                    return {.field = "sounds." + key, .error = "expected true or false"};
                }
                *flag = item.get<bool>();
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (key == "volume") {
            // Both ends are accepted: 0 and 1 pass, 1.01 does not. The type test comes first, so
            // only a number is read as one.
            if (!item.is_number() || item.get<double>() < 0.0 || item.get<double>() > 1.0) {
                return {.field = "sounds.volume", .error = "expected a number from 0 to 1"};
            }
            sounds.volume = item.get<double>();
        } else {
            return {.field = "sounds." + key, .error = "unknown field"};
        }
    }
    return {.sounds = sounds};
}

} // namespace chronel::models
