// Reads arbitrary bytes as the stored running order and show settings.
#include "models/chronel.h"
#include "models/json_read.h"
#include "models/viewer_customization.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    try {
        const Json value = parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
        // An array is read element by element as timers, whatever type each element has; an object
        // goes through both the settings reader and the timer reader. A bare number, text or null
        // that parses reaches neither of them.
        if (value.is_array()) {
            for (const Json &element : value) {
                (void)Chronel::fromJson(element).toJson();
            }
        } else if (value.is_object()) {
            (void)ViewerCustomization::fromJson(value).toJson();
            (void)dumpCompact(Chronel::fromJson(value).toJson());
        }
    } catch (const JsonFormatError &) {
    }
    return 0;
}
