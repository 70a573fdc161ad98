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

inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// The text without its leading byte-order mark, if it has one.
[[nodiscard]] constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(utf8ByteOrderMark) ? text.substr(utf8ByteOrderMark.size()) : text;
}

} // namespace chronel::models
