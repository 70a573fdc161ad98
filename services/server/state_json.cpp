#include "services/server/state_json.h"

#include "models/json_read.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace chronel::services {

namespace {

void appendInteger(std::string &out, std::int64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

// Length of the well-formed UTF-8 sequence at the start of text, or 0 (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

void appendTimer(std::string &out, const models::Chronel &timer) {
    out += R"({"id":)";
    appendJsonString(out, timer.id);
    out += R"(,"title":)";
    appendJsonString(out, timer.title);
    out += R"(,"speaker":)";
    appendJsonString(out, timer.speaker);
    out += R"(,"duration_ms":)";
    appendInteger(out, timer.durationMs);
    out += R"(,"warn_yellow_ms":)";
    appendInteger(out, timer.warnYellowMs);
    out += R"(,"warn_red_ms":)";
    appendInteger(out, timer.warnRedMs);
    out += R"(,"notes":)";
    appendJsonString(out, timer.notes);
    out += '}';
}

} // namespace

void appendJsonString(std::string &out, std::string_view text) {
    static constexpr std::string_view hex = "0123456789abcdef";
    const std::size_t start = out.size();
    out += '"';
    // Bytes that need nothing are copied in runs.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(text.substr(i));
            if (length == 0) {
                // Invalid UTF-8: the JSON library's own replacement rules, whatever they are.
                out.resize(start);
                out += models::dumpCompact(models::Json(std::string(text)));
                return;
            }
            i += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(text.substr(run, i - run));
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4U];
            out += hex[c & 0x0FU];
        }
        run = ++i;
    }
    out.append(text.substr(run));
    out += '"';
}

std::string encodeState(const models::RoomState &state) {
    // Everything but the running order goes through the JSON form, so the two cannot drift apart
    // there; the running order is written here and spliced in place of the empty list.
    const models::RoomState withoutTimers = state.copyWith({.timers = models::emptyTimerList()});
    const std::string rest = models::dumpCompact(withoutTimers.toJson());
    static constexpr std::string_view emptyTimers = R"("timers":[])";
    const std::size_t at = rest.find(emptyTimers);
    std::string text;
    text.reserve(rest.size() + state.timers->size() * 256);
    text.append(rest, 0, at + emptyTimers.size() - 1);
    for (std::size_t i = 0; i < state.timers->size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        appendTimer(text, (*state.timers)[i]);
    }
    text.append(rest, at + emptyTimers.size() - 1);
    return text;
}

std::string encodeViewerState(const models::RoomState &state) {
    std::string text = encodeState(state);
    text.pop_back(); // the closing brace
    text += state.transport.running ? R"(,"running":true)" : R"(,"running":false)";
    text += R"(,"remaining_ms":)";
    appendInteger(text, state.transport.remainingMs);
    text += R"(,"started_at":)";
    if (state.transport.startedAt) {
        appendInteger(text, *state.transport.startedAt);
    } else {
        text += "null";
    }
    if (const models::Chronel *timer = state.currentTimer()) {
        text += R"(,"timer":{"id":)";
        appendJsonString(text, timer->id);
        text += R"(,"name":)";
        appendJsonString(text, timer->title);
        text += R"(,"duration_ms":)";
        appendInteger(text, timer->durationMs);
        text += R"(,"warn_yellow_ms":)";
        appendInteger(text, timer->warnYellowMs);
        text += R"(,"warn_red_ms":)";
        appendInteger(text, timer->warnRedMs);
        text += '}';
    }
    text += '}';
    return text;
}

std::string encodeStateMessage(std::string_view encodedState) {
    std::string text;
    text.reserve(encodedState.size() + 24);
    text += R"({"type":"state","data":)";
    text += encodedState;
    text += '}';
    return text;
}

} // namespace chronel::services
