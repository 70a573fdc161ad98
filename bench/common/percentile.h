#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace chronel::bench {

// The value below which a share p (0 to 1) of the values fall; 0 for none.
[[nodiscard]] inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

} // namespace chronel::bench
