#pragma once

#include <string>

namespace chronel::models {

// A random version-4 UUID, 36 lower-case hexadecimal characters with hyphens.
[[nodiscard]] std::string generateUuidV4();

} // namespace chronel::models
