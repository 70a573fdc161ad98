// Reads arbitrary bytes as a timer-list file and as a configuration file; whatever they yield must
// survive export and import unchanged.
#include "models/exchange/configuration_document.h"
#include "models/exchange/timer_list_json.h"
#include "models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Compares position by position through toJson, so order matters and a field that toJson does not
// write cannot make a difference.
bool same(const std::vector<chronel::models::Chronel> &a, const std::vector<chronel::models::Chronel> &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].toJson() != b[i].toJson()) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    // A view of the fuzzer's own buffer, which has no terminating zero; the length alone marks its
    // end.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const std::vector<Chronel> timers = timersFromJsonDocument(text);
        // The export date is a constant, so the same input gives the same run each time.
        if (!same(timers, timersFromJsonDocument(timersToJsonDocument(timers, "2025-03-14T09:26:53.589")))) {
            __builtin_trap();
        }
    } catch (const JsonFormatError &) {
    }
    // The same bytes go to the second reader whether or not the first accepted them. A
    // JsonFormatError is a normal refusal; another type of exception would escape and count as a
    // crash.
    try {
        const ImportedConfiguration configuration = configurationFromJson(text);
        const ImportedConfiguration again = configurationFromJson(
            configurationToJson(configuration.autoAdvance, configuration.timers, "2025-03-14T09:26:53.589"));
        if (!same(configuration.timers, again.timers) || configuration.autoAdvance != again.autoAdvance) {
            __builtin_trap();
        }
    } catch (const JsonFormatError &) {
    }
    return 0;
}
