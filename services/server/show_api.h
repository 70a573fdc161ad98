#pragma once

#include "models/clock.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/route_table.h"
#include "services/server/server_limits.h"
#include "services/server/state_source.h"

namespace chronel::services {

class FileHostingService;

// The show over HTTP, under /api/v1/: read it whole, edit the running order, import and export it,
// change the show settings and the displays' look (pictures sent as their bytes), undo, read and
// change the timecode listeners' settings, and read
// and replace the automations whole (they name the venue's machines and may carry their
// credentials: reading them takes the settings right too). Every change
// is an edit handed to the engine's dispatcher through the remote access, so the window, the API
// and the transports share its rules. Answers that carry the show carry its "revision", also as
// ETag; a change may name the revision it starts from (If-Match, or "revision" in the body) and
// is refused with 412 and the item as it now stands when that item changed since. Lives on the main
// thread.
class ShowApi {
public:
    // Not owned; they must outlive the API.
    ShowApi(const StateSource &source, const models::Clock &clock, RemoteControlEndpoint &remote,
            const ServerLimits &limits);

    // Where uploaded pictures go; without it they are refused.
    void setHosting(FileHostingService *hosting) { _hosting = hosting; }

    // Appends the API's routes; they must come before the commands' prefix route.
    void addRoutes(RouteTable &routes);

private:
    [[nodiscard]] models::RoomState _state() const { return currentStateOf(_source, _clock); }
    [[nodiscard]] HttpReply _show() const;
    [[nodiscard]] HttpReply _timers() const;
    [[nodiscard]] HttpReply _addTimer(const RouteRequest &request);
    [[nodiscard]] HttpReply _changeTimer(const RouteRequest &request);
    [[nodiscard]] HttpReply _deleteTimer(const RouteRequest &request);
    [[nodiscard]] HttpReply _moveTimer(const RouteRequest &request);
    [[nodiscard]] HttpReply _clearTimers(const RouteRequest &request);
    [[nodiscard]] HttpReply _importTimers(const RouteRequest &request);
    [[nodiscard]] HttpReply _exportTimers(const RouteRequest &request) const;
    [[nodiscard]] HttpReply _settings() const;
    [[nodiscard]] HttpReply _changeSettings(const RouteRequest &request);
    [[nodiscard]] HttpReply _look() const;
    [[nodiscard]] HttpReply _changeLook(const RouteRequest &request);
    [[nodiscard]] HttpReply _putImage(const RouteRequest &request, bool logo);
    [[nodiscard]] HttpReply _deleteImage(const RouteRequest &request, bool logo);
    [[nodiscard]] HttpReply _undo(const RouteRequest &request);
    [[nodiscard]] HttpReply _automations() const;
    [[nodiscard]] HttpReply _putAutomations(const RouteRequest &request);
    [[nodiscard]] HttpReply _timecode() const;
    [[nodiscard]] HttpReply _changeTimecode(const RouteRequest &request);

    const StateSource &_source;
    const models::Clock &_clock;
    RemoteControlEndpoint &_remote;
    const ServerLimits &_limits;
    FileHostingService *_hosting = nullptr;
};

} // namespace chronel::services
