#pragma once

#include "models/json_read.h"
#include "services/server/display_info.h"

#include <cstddef>
#include <optional>
#include <string>

namespace chronel::services {

// What a display says of itself in its "hello" and "metrics" messages, read within bounds.
namespace display_messages {

constexpr std::size_t maxClientIdBytes = 128;
constexpr std::size_t maxViewBytes = 256;
constexpr std::size_t maxUserAgentBytes = 512;
constexpr double maxRttMs = 60'000;
constexpr double maxClockOffsetMs = 1e12; // about thirty years either way

// A hello's data: its id (a number taken in its JSON form), user agent, the page's options and the
// name its address gives it.
struct Hello {
    std::string clientId{};
    std::string userAgent{};
    std::string view{};
    std::string name{};
};
// Nothing when it names no id, or one too long.
[[nodiscard]] std::optional<Hello> readHello(const models::Json &data);

// Takes a metrics message's figures into the display's entry: its round trip and clock offset
// when they are numbers (clamped), and its id when it had none and the message holds an estimate
// of the time remaining. Throws JsonFormatError when the estimate or the local time is no number.
void applyMetrics(DisplayInfo &display, const models::Json &data);

// A display's text as it goes into one log line.
[[nodiscard]] std::string oneLine(std::string text);

} // namespace display_messages

} // namespace chronel::services
