/*
 * Converts between OSC datagrams and the program's own values. Incoming bytes go through
 * decodeOscPacket(), then each message through oscCommandRequest(), which names a command and
 * builds its JSON arguments; encodeOscMessage() works the other way. Bundles are walked here,
 * while single messages are parsed by liblo. The decoding helpers return an empty optional on
 * success or the reason for refusal, and append to one shared vector, so order and the message
 * limit hold across the whole datagram.
 */
#include "services/remote/osc_packet.h"

#include "models/exchange/utf8.h"

#include <lo/lo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace chronel::services {

namespace {

// The explicit length keeps the NUL in the view: seven characters and the NUL make the 8 bytes of
// the tag.
constexpr std::string_view bundleTag{"#bundle\0", 8};
constexpr std::size_t bundleHeaderSize = 16; // tag and time tag

using MessageOwner = std::unique_ptr<std::remove_pointer_t<lo_message>, decltype(&lo_message_free)>;

// OSC aligns arguments on 4 bytes only: liblo's argument pointers are read byte by byte.
template <typename T> T readAs(const lo_arg *value) {
    T result;
    std::memcpy(&result, value, sizeof result);
    return result;
}

std::optional<std::string> decodeArgument(char type, const lo_arg *value, std::vector<OscArgument> &out) {
    switch (type) {
    case LO_INT32:
        // Widened to 64 bits, as floats are to double below, so later code meets one integer type
        // and one real type.
        out.emplace_back(std::int64_t{readAs<std::int32_t>(value)});
        return std::nullopt;
    case LO_INT64:
        out.emplace_back(readAs<std::int64_t>(value));
        return std::nullopt;
    case LO_FLOAT:
        out.emplace_back(double{readAs<float>(value)});
        return std::nullopt;
    case LO_DOUBLE:
        out.emplace_back(readAs<double>(value));
        return std::nullopt;
    case LO_STRING:
    case LO_SYMBOL: {
        std::string text(reinterpret_cast<const char *>(value));
        if (models::findInvalidUtf8(text)) {
            return std::string("texte non UTF-8");
        }
        out.emplace_back(std::move(text));
        return std::nullopt;
    }
    // This type and the next two have no data in the message: the tag alone is the value, and the
    // pointer is not read.
    case LO_TRUE:
        out.emplace_back(true);
        return std::nullopt;
    case LO_FALSE:
        out.emplace_back(false);
        return std::nullopt;
    case LO_NIL:
        out.emplace_back(OscNil{});
        return std::nullopt;
    default:
        return std::string("type d'argument non pris en charge: ") + type;
    }
}

std::optional<std::string> decodeMessage(std::span<const std::byte> bytes, std::vector<OscMessage> &out) {
    // Tested before appending, so 32 messages pass and a 33rd refuses the datagram, however the
    // bundles are nested.
    if (out.size() >= maxOscMessagesPerPacket) {
        return std::string("trop de messages dans le paquet");
    }
    if (bytes.empty()) {
        return std::string("paquet vide");
    }
    // liblo takes a writable buffer; it copies what it keeps.
    std::vector<char> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    int result = 0;
    // On failure liblo returns null and puts its code in result. The owner frees the message on
    // every return path below.
    MessageOwner message(lo_message_deserialise(copy.data(), copy.size(), &result), &lo_message_free);
    if (!message) {
        return "message OSC mal formé (erreur " + std::to_string(result) + ")";
    }
    OscMessage decoded;
    // Checked by lo_message_deserialise: the path is a terminated string inside the buffer.
    decoded.path.assign(copy.data(), strnlen(copy.data(), copy.size()));
    // liblo gives the tags without their leading comma, so types[i] and values[i] describe the
    // same argument.
    const char *types = lo_message_get_types(message.get());
    const int count = lo_message_get_argc(message.get());
    lo_arg **values = lo_message_get_argv(message.get());
    for (int i = 0; i < count; ++i) {
        if (auto error = decodeArgument(types[i], values[i], decoded.arguments)) {
            return error;
        }
    }
    out.push_back(std::move(decoded));
    return std::nullopt;
}

std::uint32_t readBigEndian32(std::span<const std::byte> bytes) {
    // The bytes 00 00 00 14 (hexadecimal) give 20 whatever the machine's byte order.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// Reads one element, either a message or a bundle whose elements are read by recursion. depth is
// the number of enclosing bundles: those at depths 0 to 3 are opened, one at depth 4 is refused,
// but a plain message at depth 4 is still accepted.
std::optional<std::string> decodeElement(std::span<const std::byte> bytes, int depth,
                                         std::vector<OscMessage> &out) {
    // The minimum keeps the view inside a short element, which then cannot equal the tag and is
    // handled as a message.
    const std::string_view head(reinterpret_cast<const char *>(bytes.data()),
                                std::min(bytes.size(), bundleTag.size()));
    if (head != bundleTag) {
        return decodeMessage(bytes, out);
    }
    if (depth >= maxOscBundleDepth) {
        return std::string("paquets imbriqués trop profondément");
    }
    // A bundle of exactly 16 bytes is valid and adds no message.
    if (bytes.size() < bundleHeaderSize) {
        return std::string("paquet tronqué");
    }
    std::size_t position = bundleHeaderSize;
    while (position < bytes.size()) {
        if (bytes.size() - position < 4) {
            return std::string("paquet tronqué");
        }
        const std::uint32_t size = readBigEndian32(bytes.subspan(position, 4));
        position += 4;
        // Comparing with what remains avoids an addition that could overflow. In a 36-byte bundle
        // the first size ends at position 20, leaving 16 bytes: a size of 16 passes, 20 is
        // refused. Refusing 0 also keeps empty elements from reaching the recursion.
        if (size == 0 || size % 4 != 0 || size > bytes.size() - position) {
            return std::string("taille d'élément invalide");
        }
        if (auto error = decodeElement(bytes.subspan(position, size), depth + 1, out)) {
            return error;
        }
        position += size;
    }
    return std::nullopt;
}

nlohmann::ordered_json toJson(const OscArgument &argument) {
    return std::visit(
        [](const auto &value) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, OscNil>) {
                return nullptr;
            } else {
                return value;
            }
        },
        argument);
}

// The JSON key of each argument after the token, by position; a text or an integer picks a key for
// select.
std::vector<std::string_view> argumentKeys(std::string_view name, const std::vector<OscArgument> &values) {
    // The length of the returned list is also the highest number of arguments the command accepts.
    // For select, a text 7 is an id and an integer 7 an index.
    if (name == "select") {
        const bool byId = !values.empty() && std::holds_alternative<std::string>(values.front());
        return {byId ? "id" : "index"};
    }
    if (name == "addtime" || name == "subtracttime") {
        return {"ms"};
    }
    if (name == "message" || name == "flash") {
        return {"text", "color"};
    }
    if (name == "preset") {
        return {"index"};
    }
    if (name == "blackout" || name == "autoadvance") {
        return {"value"};
    }
    // Other names take no argument after the token. The name itself is not refused here.
    return {};
}

} // namespace

OscPacket decodeOscPacket(std::span<const std::byte> datagram) {
    OscPacket packet;
    if (auto error = decodeElement(datagram, 0, packet.messages)) {
        // Messages read before the error are dropped too, so a bundle is taken whole or not at
        // all.
        packet.messages.clear();
        packet.error = std::move(error);
    }
    return packet;
}

OscCommandRequest oscCommandRequest(const OscMessage &message) {
    OscCommandRequest request;
    if (!message.path.starts_with(oscAddressPrefix)) {
        request.error = "adresse hors de " + std::string(oscAddressPrefix);
        return request;
    }
    request.name = message.path.substr(oscAddressPrefix.size());
    // No error is set here: the caller sees a missing token, and any arguments present are left
    // out.
    if (message.arguments.empty() || !std::holds_alternative<std::string>(message.arguments.front())) {
        return request;
    }
    request.token = std::get<std::string>(message.arguments.front());
    const std::vector<OscArgument> values(message.arguments.begin() + 1, message.arguments.end());
    const std::vector<std::string_view> keys = argumentKeys(request.name, values);
    // Fewer values than keys is accepted, and the missing keys stay absent from the JSON. For
    // addtime, a token followed by 5000 gives {"ms": 5000}.
    if (values.size() > keys.size()) {
        request.error = "trop d'arguments pour " + request.name;
        return request;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The value keeps the type it was sent with; nothing here checks that it suits the key.
        request.arguments[std::string(keys[i])] = toJson(values[i]);
    }
    return request;
}

std::string encodeOscMessage(const std::string &address, const std::vector<models::OscValue> &args) {
    MessageOwner message(lo_message_new(), &lo_message_free);
    for (const models::OscValue &arg : args) {
        if (const auto *integer = std::get_if<std::int64_t>(&arg)) {
            // Clamped before the cast, so 3000000000 is sent as 2147483647 instead of wrapping to
            // a negative number.
            lo_message_add_int32(message.get(), static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                                    *integer, INT32_MIN, INT32_MAX)));
        } else if (const auto *real = std::get_if<double>(&arg)) {
            lo_message_add_float(message.get(), static_cast<float>(*real));
        } else if (const auto *flag = std::get_if<bool>(&arg)) {
            *flag ? lo_message_add_true(message.get()) : lo_message_add_false(message.get());
        } else {
            lo_message_add_string(message.get(), std::get<std::string>(arg).c_str());
        }
    }
    std::size_t size = 0;
    // Given no buffer, liblo allocates one that becomes ours, hence the copy and the free below.
    void *bytes = lo_message_serialise(message.get(), address.c_str(), nullptr, &size);
    if (bytes == nullptr) {
        return {};
    }
    std::string datagram(static_cast<const char *>(bytes), size);
    std::free(bytes);
    return datagram;
}

} // namespace chronel::services
