/*
 * Wraps the JSON library so that format faults reach callers as JsonFormatError, with the key
 * named by the keyed readers. Each of those looks its value up through findValue, checks the type
 * and only then converts; integers also pass a range check in toInteger. The keyed readers do not
 * verify that they were given an object: requireObject is a separate step.
 */
#include "models/json_read.h"

#include <limits>

namespace chronel::models {

namespace {

// Null and absent keys give the same result, so a required key set to null is reported as missing.
// The pointer refers into the object and must not outlive it.
const Json *findValue(const Json &object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

[[noreturn]] void wrongType(std::string_view key, std::string_view expected) {
    throw JsonFormatError("clé \"" + std::string(key) + "\": " + std::string(expected) + " attendu");
}

[[noreturn]] void missing(std::string_view key) {
    throw JsonFormatError("clé \"" + std::string(key) + "\" manquante");
}

// Nothing is converted from another type: 5.0 is stored as a floating-point number and "5" as a
// string, so both are refused.
std::int64_t toInteger(const Json &value, std::string_view key) {
    if (!value.is_number_integer()) {
        wrongType(key, "entier");
    }
    // The parser stores non-negative integers as unsigned. Without this check 9223372036854775808,
    // one past the signed maximum, would come out negative.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw JsonFormatError("clé \"" + std::string(key) + "\": entier hors limites");
    }
    return value.get<std::int64_t>();
}

} // namespace

Json parseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &error) {
        throw JsonFormatError(error.what());
    }
}

std::string dumpCompact(const Json &value) {
    // Indent -1 keeps everything on one line and false leaves non-ASCII text unescaped. The
    // replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpPretty(const Json &value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

void requireObject(const Json &value, std::string_view what) {
    if (!value.is_object()) {
        throw JsonFormatError(std::string(what) + ": objet JSON attendu");
    }
}

std::string requireString(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        missing(key);
    }
    if (!value->is_string()) {
        wrongType(key, "texte");
    }
    return value->get<std::string>();
}

std::int64_t requireInteger(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        missing(key);
    }
    return toInteger(*value, key);
}

std::optional<std::string> optionalString(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, "texte");
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return toInteger(*value, key);
}

std::optional<bool> optionalBool(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(key, "booléen");
    }
    return value->get<bool>();
}

std::optional<double> optionalNumber(const Json &object, std::string_view key) {
    const Json *value = findValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Accepts integers too, so 5 reads as 5.0; integers beyond 2^53 may lose precision in the
    // double.
    if (!value->is_number()) {
        wrongType(key, "nombre");
    }
    return value->get<double>();
}

} // namespace chronel::models
