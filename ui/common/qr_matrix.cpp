/*
 * Encodes a text and copies the resulting square out; a text too long for the encoder gives an
 * empty matrix.
 */
#include "ui/common/qr_matrix.h"

#include <qrcodegen/qrcodegen.hpp>

namespace chronel::ui {

QrMatrix qrMatrix(const std::string &text) {
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            qrcodegen::QrSegment::makeSegments(text.c_str()), qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
        QrMatrix matrix{.size = code.getSize()};
        matrix.modules.reserve(static_cast<std::size_t>(matrix.size * matrix.size));
        for (int y = 0; y < matrix.size; ++y) {
            for (int x = 0; x < matrix.size; ++x) {
                // Rows are the outer loop, matching dark(): at size 21, module (3, 2) is entry 2 *
                // 21 + 3 = 45.
                matrix.modules.push_back(code.getModule(x, y));
            }
        }
        return matrix;
    } catch (const qrcodegen::data_too_long &) {
        return {};
    }
}

} // namespace chronel::ui
