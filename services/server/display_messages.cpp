#include "services/server/display_messages.h"

#include "models/display/display_profiles.h"

#include <algorithm>

namespace chronel::services::display_messages {

using models::Json;

namespace {

// A member converted to text the way a display means it: "" when missing, a string as it is,
// anything else in its JSON form.
std::string textOf(const Json &data, const char *key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : models::dumpCompact(*it);
}

// One of the display's own estimates: a number within bounds, anything else left unread.
std::optional<double> figure(const Json &data, const char *key, double low, double high) {
    const auto it = data.find(key);
    if (it == data.end() || !it->is_number()) {
        return std::nullopt;
    }
    return std::clamp(it->get<double>(), low, high);
}

} // namespace

std::optional<Hello> readHello(const Json &data) {
    Hello hello{.clientId = textOf(data, "client_id")};
    if (hello.clientId.empty() || hello.clientId.size() > maxClientIdBytes) {
        return std::nullopt;
    }
    hello.userAgent = models::boundedText(textOf(data, "user_agent"), maxUserAgentBytes);
    // The page's options, as text only: anything else is no option of the page.
    const auto view = data.find("view");
    if (view != data.end() && view->is_string()) {
        hello.view = models::boundedText(view->get_ref<const std::string &>(), maxViewBytes);
    }
    const auto name = data.find("name");
    if (name != data.end() && name->is_string()) {
        hello.name =
            models::boundedText(name->get_ref<const std::string &>(), models::DisplayProfiles::maxNameBytes);
    }
    return hello;
}

void applyMetrics(DisplayInfo &display, const Json &data) {
    std::string id = !display.clientId.empty() ? display.clientId : textOf(data, "client_id");
    if (id.size() > maxClientIdBytes) {
        id.clear();
    }
    const std::optional<double> estimated = models::optionalNumber(data, "estimated_remaining_ms");
    (void)models::optionalNumber(data, "local_time"); // read for its type check only
    if (const auto rtt = figure(data, "rtt_ms", 0, maxRttMs)) {
        display.rttMs = rtt;
    }
    if (const auto offset = figure(data, "clock_offset_ms", -maxClockOffsetMs, maxClockOffsetMs)) {
        display.clockOffsetMs = offset;
    }
    if (!id.empty() && estimated) {
        display.clientId = id;
    }
}

std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace chronel::services::display_messages
