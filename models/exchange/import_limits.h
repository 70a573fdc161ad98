#pragma once

#include "models/chronel.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// What an import left out and why, for the window to say: every refusal is counted, the first
// maxReportedRefusals are kept in file order as the log words them after its prefix
// ("ligne 4: durée invalide: \"abc\"").
inline constexpr std::size_t maxReportedRefusals = 3;

struct ImportRefusals {
    std::vector<std::string> first{};
    std::size_t count{};

    void add(std::string refusal) {
        ++count;
        if (first.size() < maxReportedRefusals) {
            first.push_back(std::move(refusal));
        }
    }
};

struct TimerImport {
    std::vector<Chronel> timers{};
    ImportRefusals refusals{};
};

} // namespace chronel::models
