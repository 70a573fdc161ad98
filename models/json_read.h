#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chronel::models {

// Key order matters in every JSON form of the program, so it is always the ordered variant.
using Json = nlohmann::ordered_json;

// A JSON value that does not have the shape a reader expects.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses UTF-8 text. Invalid JSON or invalid UTF-8 throws JsonFormatError.
[[nodiscard]] Json parseJson(std::string_view text);

// Compact and two-space indented forms; non-ASCII text stays as it is.
[[nodiscard]] std::string dumpCompact(const Json &value);
[[nodiscard]] std::string dumpPretty(const Json &value);

void requireObject(const Json &value, std::string_view what);

// Readers of one key of an object. "require" fails on a missing key; "optional" gives nothing for
// a missing key or null. Both fail on a value of another type, and integers outside 64-bit signed.
[[nodiscard]] std::string requireString(const Json &object, std::string_view key);
[[nodiscard]] std::int64_t requireInteger(const Json &object, std::string_view key);
[[nodiscard]] std::optional<std::string> optionalString(const Json &object, std::string_view key);
[[nodiscard]] std::optional<std::int64_t> optionalInteger(const Json &object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBool(const Json &object, std::string_view key);
[[nodiscard]] std::optional<double> optionalNumber(const Json &object, std::string_view key);

} // namespace chronel::models
