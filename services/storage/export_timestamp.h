#pragma once

#include <cstdint>
#include <string>

namespace chronel::services {

// The local date and time of an instant (milliseconds since the epoch) in the ISO form the export
// files carry, such as 2025-03-14T09:26:53.589.
[[nodiscard]] std::string localExportTimestamp(std::int64_t epochMs);

} // namespace chronel::services
