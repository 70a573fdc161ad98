#pragma once

#include "models/clock.h"
#include "services/server/display_directory.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/route_table.h"

#include <optional>

namespace chronel::services {

// The operator's list of displays under /api/v1/displays: read it (anyone who may read the show),
// rename a display or give it a role, make it show its name, or show a message on it alone (the
// operator's rights). Displays are named by the number of their connection, as the list gives it.
// Lives on the main thread.
class DisplaysApi {
public:
    static constexpr qint64 maxBodyBytes = 4096;

    // The clock is not owned and must outlive the API.
    explicit DisplaysApi(const models::Clock &clock) : _clock(clock) {}

    void setDirectory(DisplayDirectory directory) { _directory = std::move(directory); }

    // Appends the routes; they must come before the commands' prefix route.
    void addRoutes(RouteTable &routes);

private:
    [[nodiscard]] HttpReply _list() const;
    [[nodiscard]] HttpReply _change(const RouteRequest &request);
    [[nodiscard]] HttpReply _identify(const RouteRequest &request);
    [[nodiscard]] HttpReply _message(const RouteRequest &request, bool show);
    // The row of the display the path names; none when no such display is connected.
    [[nodiscard]] std::optional<DisplayRow> _row(std::uint64_t displayId) const;

    const models::Clock &_clock;
    DisplayDirectory _directory;
};

} // namespace chronel::services
