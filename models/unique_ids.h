#pragma once

#include "models/chronel.h"

#include <cstddef>
#include <vector>

namespace chronel::models {

// Every lookup by id takes the first match, so a second timer with the same id could never be
// reached by id: the running order keeps its ids unique at every entry. A timer whose id is taken,
// by one of `taken` or by an earlier timer of the list, gets a fresh UUID and a log line; the first
// one keeps its id, and a list without duplicates is left exactly as it is.
// Returns how many timers got a new id.
std::size_t makeIdsUnique(std::vector<Chronel> &timers, const std::vector<Chronel> &taken = {});

} // namespace chronel::models
