/*
 * Turns a moment of the show into named texts and writes them into the texts of an action.
 * templateValues takes the snapshot; fillTemplates then replaces each known "{name}" and escapes
 * the value for its destination. fillUrl and fillOscArgument build on it for the two places with
 * rules of their own. All work on the snapshot, so the texts filled from one snapshot agree with
 * each other.
 */
#include "models/automation/action_templates.h"

#include "models/display/time_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace chronel::models {

namespace {

// fillOscArgument parses the values of these names with std::stoll, so a name listed here needs a
// value that templateValues writes as a plain integer. "remaining" stays out because it is
// formatted text.
constexpr std::array<std::string_view, 5> numericNames = {"remaining_s", "overtime_s", "duration_s",
                                                          "position", "count"};

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". The unsigned cast keeps the shift below
// from giving a negative index.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

// Each line break or null becomes one space, so the length is unchanged and "\r\n" leaves two
// spaces.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

} // namespace

// The pointer leads into the values and holds only while they live unchanged.
const std::string *TemplateValues::find(std::string_view name) const {
    const auto found =
        std::find_if(values.begin(), values.end(), [&](const auto &entry) { return entry.first == name; });
    return found == values.end() ? nullptr : &found->second;
}

bool isNumericTemplate(std::string_view name) {
    return std::find(numericNames.begin(), numericNames.end(), name) != numericNames.end();
}

TemplateValues templateValues(const RoomState &state, std::int64_t nowMs, AutomationTrigger event) {
    const Chronel *current = state.currentTimer();
    // The caller's one instant serves both clocks, so remaining and overtime cannot disagree.
    const std::int64_t remainingMs = state.transport.liveRemainingMs(nowMs);
    const std::int64_t overtimeMs = state.countsOvertime() ? state.transport.liveOvertimeMs(nowMs) : 0;
    const int position = current == nullptr ? 0 : state.indexOf(current->id) + 1;
    return {.values = {
                {"title", current == nullptr ? std::string() : current->title},
                {"speaker", current == nullptr ? std::string() : current->speaker},
                {"timer_id", current == nullptr ? std::string() : current->id},
                {"remaining_s", std::to_string(remainingMs / 1000)},
                {"remaining", overtimeMs > 0 ? formatOvertime(overtimeMs) : formatCountdown(remainingMs)},
                {"overtime_s", std::to_string(overtimeMs / 1000)},
                {"duration_s", std::to_string(current == nullptr ? 0 : current->durationMs / 1000)},
                {"position", std::to_string(position)},
                {"count", std::to_string(state.timers->size())},
                {"message", state.message.visible ? state.message.text : std::string()},
                {"event", std::string(triggerName(event))},
            }};
}

std::string fillTemplates(std::string_view text, const TemplateValues &values, TemplateEscape escape) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) {
            break;
        }
        // Stops at the first character that cannot be in a name: for "{title}" at 0, close ends at
        // 6 and the name is the 5 characters from 1.
        std::size_t close = open + 1;
        while (close < text.size() && isNameChar(text[close])) {
            ++close;
        }
        const std::string *value = close < text.size() && text[close] == '}' && close > open + 1
                                       ? values.find(text.substr(open + 1, close - open - 1))
                                       : nullptr;
        // Copies only up to the brace and resumes just after it, so "{{title}" keeps its first
        // brace and still fills the second.
        if (value == nullptr) {
            out.append(text.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        out.append(text.substr(at, open - at));
        out += escape == TemplateEscape::url       ? percentEncoded(*value)
               : escape == TemplateEscape::oneLine ? oneLine(*value)
                                                   : *value;
        // Resumes in the template, not in the value: a title that itself holds "{count}" is not
        // expanded.
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string fillUrl(std::string_view url, const TemplateValues &values) {
    const std::size_t scheme = url.find("://");
    const std::size_t authorityEnd =
        scheme == std::string_view::npos ? 0 : std::min(url.find_first_of("/?#", scheme + 3), url.size());
    return std::string(url.substr(0, authorityEnd)) +
           fillTemplates(url.substr(authorityEnd), values, TemplateEscape::url);
}

OscValue fillOscArgument(const OscValue &argument, const TemplateValues &values) {
    const auto *text = std::get_if<std::string>(&argument);
    if (text == nullptr) {
        return argument;
    }
    // "{count}" with a count of 12 becomes the integer 12, while "{count} timers" falls through
    // and stays a text.
    if (text->size() > 2 && text->front() == '{' && text->back() == '}') {
        const std::string_view name = std::string_view(*text).substr(1, text->size() - 2);
        if (const std::string *value = values.find(name); value != nullptr && isNumericTemplate(name)) {
            return static_cast<std::int64_t>(std::stoll(*value));
        }
    }
    return fillTemplates(*text, values);
}

} // namespace chronel::models
