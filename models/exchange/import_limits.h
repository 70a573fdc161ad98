#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chronel::models {

// Bounds on a timer-list import, CSV or JSON: a running order is a few hundred timers at most, and
// these keep a wrong or hostile file from holding the window for long.
inline constexpr std::size_t maxImportBytes = 16 * 1024 * 1024;
inline constexpr std::size_t maxImportedTimers = 10'000;

// Throws std::length_error when the text is past maxImportBytes, before anything is read.
inline void requireImportSize(std::string_view text) {
    if (text.size() > maxImportBytes) {
        throw std::length_error("fichier trop volumineux (" + std::to_string(text.size()) +
                                " octets, maximum " + std::to_string(maxImportBytes) + ")");
    }
}

} // namespace chronel::models
