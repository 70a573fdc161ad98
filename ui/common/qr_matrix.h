#pragma once

#include <string>
#include <vector>

namespace chronel::ui {

// The modules of a QR code, row by row: true is a dark module. Error correction level L kept as
// asked (not raised to a higher level that would fit), smallest version that holds the text.
struct QrMatrix {
    int size{}; // modules per side; 0 when the text does not fit in a QR code
    std::vector<bool> modules{};

    [[nodiscard]] bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
};

[[nodiscard]] QrMatrix qrMatrix(const std::string &text);

} // namespace chronel::ui
