#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::services {

// What the server knows of one connected display, for the operator's list. Every text is the
// display's own, bounded, and never markup.
struct DisplayInfo {
    // The connection's number, unique for the life of the server.
    std::uint64_t id{};
    // The id the display keeps for itself across reconnections; empty until it introduces itself.
    std::string clientId{};
    QString address{};
    // The page's own options (its URL query), as it gave them.
    std::string view{};
    // The name the page's address gives the screen, said in the hello that set its id; empty when
    // none (and after the first such name of the connection).
    std::string askedName{};
    std::string userAgent{};
    // The display's best estimates: round trip, and the server's time minus its own clock.
    std::optional<double> rttMs{};
    std::optional<double> clockOffsetMs{};
    std::int64_t connectedAt{};
    // The last message heard from the display.
    std::int64_t lastContactAt{};
};

} // namespace chronel::services
