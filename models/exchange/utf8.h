#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace chronel::models {

// Text that is not well-formed UTF-8.
class TextEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points past U+10FFFF included); none when the whole text is well formed.
[[nodiscard]] std::optional<std::size_t> findInvalidUtf8(std::string_view text);

// Throws TextEncodingError naming the offset of the first bad byte.
void requireUtf8(std::string_view text);

// The characters (code points) of a well-formed UTF-8 text.
[[nodiscard]] constexpr std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return count;
}

inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// The text without its leading byte-order mark, if it has one.
[[nodiscard]] constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(utf8ByteOrderMark) ? text.substr(utf8ByteOrderMark.size()) : text;
}

} // namespace chronel::models
