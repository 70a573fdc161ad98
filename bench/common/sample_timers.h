#pragma once

#include "models/chronel.h"

#include <string>
#include <vector>

namespace chronel::bench {

// A running order of the given length as an operator would type it: titles, a speaker on two rows
// of three, durations from 5 to 44 minutes.
inline std::vector<models::Chronel> sampleTimers(int count) {
    std::vector<models::Chronel> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list.push_back(
            models::Chronel::create({.title = "Intervention " + std::to_string(i + 1),
                                     .speaker = i % 3 == 0 ? std::string() : "Orateur " + std::to_string(i),
                                     .durationMs = 60'000 * (5 + i % 40)}));
    }
    return list;
}

} // namespace chronel::bench
