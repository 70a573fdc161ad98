// Reads arbitrary bytes as a remote command: the first line is the command's name, the rest its
// JSON arguments. Bytes that are not JSON are also tried as raw texts and numbers of the arguments,
// the way a transport without JSON (OSC) builds them.
#include "models/json_read.h"
#include "models/remote/remote_command.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

namespace {

void check(std::string_view name, const chronel::models::Json &arguments) {
    const auto result = chronel::models::parseRemoteCommand(name, arguments);
    if (const auto *error = std::get_if<chronel::models::RemoteCommandError>(&result)) {
        // Every refusal names its field first.
        if (error->field.empty() || error->message.rfind(error->field + ": ", 0) != 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view name = input.substr(0, newline);
    const std::string_view rest =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    try {
        check(name, parseJson(rest));
    } catch (const JsonFormatError &) {
        const std::string raw(rest);
        check(name, Json{{"text", raw}, {"color", raw}});
        check(name, Json{{"id", raw}});
        check(name, Json{{raw, raw}});
        if (rest.size() >= sizeof(double)) {
            double number = 0;
            std::memcpy(&number, rest.data(), sizeof number);
            check(name, Json{{"ms", number}});
            check(name, Json{{"index", number}});
            check(name, Json{{"value", number}});
        }
    }
    return 0;
}
