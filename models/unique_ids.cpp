/*
 * Renames timers whose id is already in use, in two passes: one finds the duplicates, the other
 * gives them new ids.
 */
#include "models/unique_ids.h"

#include "models/log_sink.h"
#include "models/uuid.h"

#include <string_view>
#include <unordered_set>

namespace chronel::models {

std::size_t makeIdsUnique(std::vector<Chronel> &timers, const std::vector<Chronel> &taken) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(taken.size() + timers.size());
    for (const Chronel &timer : taken) {
        seen.insert(timer.id);
    }
    // Renamed after the scan: `seen` holds views of the ids, and only ids it never took change.
    std::vector<std::size_t> duplicates;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        // A failed insert marks a duplicate. With A taken, the list A, B, B yields indexes 0 and
        // 2.
        if (!seen.insert(timers[i].id).second) {
            duplicates.push_back(i);
        }
    }
    for (const std::size_t i : duplicates) {
        Chronel &timer = timers[i];
        std::string fresh = generateUuidV4();
        while (seen.contains(fresh)) {
            fresh = generateUuidV4();
        }
        // Logged before the move, while both the old and the new id are readable.
        logLine("⚠️ Identifiant de timer en double \"" + timer.id + "\" (" + timer.title +
                "): nouvel identifiant " + fresh);
        timer.id = std::move(fresh);
        // The view must be of timer.id, since fresh ends with this round.
        seen.insert(timer.id);
    }
    return duplicates.size();
}

} // namespace chronel::models
