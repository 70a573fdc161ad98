/*
 * Checks UTF-8 one sequence at a time: sequenceLength judges the bytes at an offset,
 * findInvalidUtf8 advances by the length it returns, and requireUtf8 turns a failure into an
 * exception. The text is neither decoded nor repaired.
 */
#include "models/exchange/utf8.h"

#include <string>

namespace chronel::models {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// Length of the well-formed sequence starting at text[at], or 0 when it is not one.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80U) {
        return 1;
    }
    std::size_t length = 0;
    // Bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    unsigned char secondMin = 0x80U;
    unsigned char secondMax = 0xBFU;
    // Leads C0 and C1 could only form overlong two-byte sequences, so they end in the last branch
    // with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        if (lead == 0xE0U) {
            secondMin = 0xA0U;
        } else if (lead == 0xEDU) {
            secondMax = 0x9FU;
        }
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        if (lead == 0xF0U) {
            secondMin = 0x90U;
        } else if (lead == 0xF4U) {
            secondMax = 0x8FU;
        }
    } else {
        return 0;
    }
    // Must come before the reads past the lead byte, which a sequence cut off by the end of the
    // text would take out of bounds.
    if (text.size() - at < length) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < secondMin || second > secondMax) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[at + i]))) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::optional<std::size_t> findInvalidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(text, at);
        // The offset is that of the sequence's lead byte, even when a later byte is the wrong one.
        if (length == 0) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

void requireUtf8(std::string_view text) {
    if (const auto offset = findInvalidUtf8(text)) {
        throw TextEncodingError("texte non UTF-8 (octet invalide à la position " + std::to_string(*offset) +
                                ")");
    }
}

} // namespace chronel::models
