/*
 * Turns a command name and its JSON arguments into a typed command, or into an error naming the
 * field at fault. The name and the overall shape of the arguments are checked first; then each
 * kind of command refuses unknown keys before reading its values. The helpers return plain values
 * and report a fault by throwing a private type, which the public function catches and returns as
 * its result.
 */
#include "models/remote/remote_command.h"

#include "models/commands/command_table.h"
#include "models/exchange/utf8.h"
#include "models/message_presets.h"

#include <cmath>
#include <initializer_list>

namespace chronel::models {

namespace {

// Thrown inside the parser only; parseRemoteCommand turns it into its result.
struct Refusal {
    RemoteCommandError error;
};

[[noreturn]] void refuse(std::string field, const std::string &expectation) {
    // Built before the field is moved from on the next line.
    std::string message = field + ": " + expectation;
    throw Refusal{{.field = std::move(field), .message = std::move(message)}};
}

// The member, or null when it is missing.
const Json &member(const Json &arguments, const char *key) {
    // The static null lets a reference be returned in every case. A missing key, an explicit null
    // and absent arguments therefore look the same to callers. Otherwise the reference points into
    // the arguments and lives as long as they do.
    static const Json none;
    if (!arguments.is_object()) {
        return none;
    }
    const auto it = arguments.find(key);
    return it == arguments.end() ? none : *it;
}

bool has(const Json &arguments, const char *key) {
    return !member(arguments, key).is_null();
}

// An integer in [low, high], written as an integer or as a number without fractional part.
std::optional<std::int64_t> integerIn(const Json &value, std::int64_t low, std::int64_t high) {
    // Must come before the signed test, which is also true for unsigned values: 2^63 would turn
    // negative if read as signed. The bound is cast to unsigned, so high must not be negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(high)) {
            return std::nullopt;
        }
        const auto result = static_cast<std::int64_t>(number);
        return result >= low ? std::optional(result) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= low && number <= high ? std::optional(number) : std::nullopt;
    }
    // 5.0 passes as 5, 5.5 fails the truncation test and 1e300 the range test, so the cast below
    // stays in range.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The comparisons are false for NaN; the bounds are far inside the range of a double.
        if (!(number >= static_cast<double>(low) && number <= static_cast<double>(high)) ||
            std::trunc(number) != number) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::int64_t requireIntegerIn(const Json &arguments, const char *key, std::int64_t low, std::int64_t high) {
    // A missing key is null here, for which integerIn has no value, so it gets the same refusal as
    // a wrong type.
    const std::optional<std::int64_t> number = integerIn(member(arguments, key), low, high);
    if (!number) {
        refuse(key, "expected an integer between " + std::to_string(low) + " and " + std::to_string(high));
    }
    return *number;
}

std::string requireText(const Json &arguments, const char *key) {
    const Json &value = member(arguments, key);
    if (!value.is_string()) {
        refuse(key, "expected a text");
    }
    const auto &text = value.get_ref<const std::string &>();
    // The result is an optional offset: it is true for a bad byte even at offset 0. Checking here
    // also meets characterCount's need for well-formed text.
    if (findInvalidUtf8(text)) {
        refuse(key, "text is not valid UTF-8");
    }
    return text;
}

std::string requireMessageText(const Json &arguments) {
    std::string text = requireText(arguments, "text");
    // The limit counts code points, not bytes: "é" takes two bytes but counts once.
    if (text.empty() || characterCount(text) > maxRemoteTextChars) {
        refuse("text", "expected a text of 1 to " + std::to_string(maxRemoteTextChars) + " characters");
    }
    return text;
}

MessageColor colorOf(const Json &arguments) {
    const Json &value = member(arguments, "color");
    if (value.is_null()) {
        return MessageColor::green;
    }
    const std::optional<MessageColor> color =
        value.is_string() ? messageColorFromName(value.get_ref<const std::string &>()) : std::nullopt;
    if (!color) {
        refuse("color", "expected \"green\", \"orange\" or \"red\"");
    }
    return *color;
}

// An empty result means toggle, and a missing or null value gives the same.
std::optional<bool> switchValue(const Json &arguments) {
    const Json &value = member(arguments, "value");
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string &>() == "toggle")) {
        return std::nullopt;
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // Accepts 0 and 1, also written 0.0 and 1.0; 2 or the text "1" is refused below.
    if (const std::optional<std::int64_t> number = integerIn(value, 0, 1)) {
        return *number == 1;
    }
    refuse("value", "expected true, false or \"toggle\"");
}

// Refuses any key the command does not take.
void allowOnly(const Json &arguments, std::string_view name, std::initializer_list<std::string_view> keys) {
    // Null arguments have no items, so a command sent without any passes.
    for (const auto &[key, value] : arguments.items()) {
        bool known = false;
        for (const std::string_view allowed : keys) {
            known = known || key == allowed;
        }
        if (known) {
            continue;
        }
        // A key is echoed only when it is short, well-formed text.
        constexpr std::size_t maxEchoedKey = 64;
        // The limit is in bytes. An empty, longer or malformed key is reported under "arguments"
        // instead of its own name.
        if (key.empty() || key.size() > maxEchoedKey || findInvalidUtf8(key)) {
            refuse("arguments", "unknown argument for " + std::string(name));
        }
        refuse(key, "unknown argument for " + std::string(name));
    }
}

RemoteCommand parseArguments(RemoteCommandKind kind, std::string_view name, const Json &arguments) {
    RemoteCommand command{.kind = kind};
    switch (kind) {
    case RemoteCommandKind::Select: {
        allowOnly(arguments, name, {"id", "index"});
        const bool byId = has(arguments, "id");
        const bool byIndex = has(arguments, "index");
        // Equal means both or neither. With both, "index" is named as the fault; with neither,
        // "id". A null member counts as absent, so {"id": null, "index": 3} selects by position.
        if (byId == byIndex) {
            refuse(byId ? "index" : "id",
                   "expected either a timer id (\"id\") or a position from 1 (\"index\")");
        }
        if (byId) {
            std::string id = requireText(arguments, "id");
            // Unlike a message text, an id is measured in bytes.
            if (id.empty() || id.size() > maxRemoteIdBytes) {
                refuse("id", "expected a text of 1 to " + std::to_string(maxRemoteIdBytes) + " bytes");
            }
            command.timerId = std::move(id);
        } else {
            command.index = requireIntegerIn(arguments, "index", 1, maxRemoteIndex);
        }
        break;
    }
    case RemoteCommandKind::AddTime:
    case RemoteCommandKind::SubtractTime:
        allowOnly(arguments, name, {"ms"});
        // The amount is at least 1 for both commands; the direction lies in the kind alone, so a
        // negative amount is refused.
        command.ms = requireIntegerIn(arguments, "ms", 1, maxRemoteMs);
        break;
    case RemoteCommandKind::Message:
        allowOnly(arguments, name, {"text", "color"});
        command.text = requireMessageText(arguments);
        command.color = colorOf(arguments);
        break;
    case RemoteCommandKind::Flash:
        allowOnly(arguments, name, {"text", "color"});
        // The text is optional here, and a colour is accepted only along with it: {"color": "red"}
        // alone is refused. Without a text, both fields keep their initial state.
        if (has(arguments, "text")) {
            command.text = requireMessageText(arguments);
            command.color = colorOf(arguments);
        } else if (has(arguments, "color")) {
            refuse("color", "only with a text; without one the message shown is flashed as it is");
        }
        break;
    case RemoteCommandKind::Preset:
        allowOnly(arguments, name, {"index"});
        // The upper bound is the preset list's own limit, so the two change together.
        command.index = requireIntegerIn(arguments, "index", 1, static_cast<std::int64_t>(maxMessagePresets));
        break;
    case RemoteCommandKind::Blackout:
    case RemoteCommandKind::AutoAdvance:
        allowOnly(arguments, name, {"value"});
        command.value = switchValue(arguments);
        break;
    // Kinds not named above take no arguments. A new kind that takes some needs its own case, or
    // its keys are refused here.
    default:
        allowOnly(arguments, name, {});
        break;
    }
    return command;
}

} // namespace

std::variant<RemoteCommand, RemoteCommandError> parseRemoteCommand(std::string_view name,
                                                                   const Json &arguments) {
    const std::optional<RemoteCommandKind> kind = remoteCommandKind(name);
    if (!kind) {
        return RemoteCommandError{.field = "command",
                                  .message =
                                      "command: unknown command; expected one of " + remoteCommandNames()};
    }
    // Null stands for no arguments. Other non-objects must be stopped here, because member would
    // treat an array or a text as if its keys were simply missing.
    if (!arguments.is_null() && !arguments.is_object()) {
        return RemoteCommandError{.field = "arguments", .message = "arguments: expected a JSON object"};
    }
    try {
        // Only a Refusal becomes a result; other exceptions pass through to the caller.
        return parseArguments(*kind, name, arguments);
    } catch (const Refusal &refusal) {
        return refusal.error;
    }
}

} // namespace chronel::models
