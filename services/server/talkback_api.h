#pragma once

#include "services/server/remote_control_endpoint.h"
#include "services/server/route_table.h"
#include "services/server/talkback_desk.h"

namespace chronel::services {

// Talkback under /api/v1/talkback: the notes of the day for anyone who reads the show, a note to
// the desk from the stage (a Plateau or Régie session, or the token), and the desk's "seen"
// (Régie or the token). A note names its sender by its session's name. Lives on the main thread.
class TalkbackApi {
public:
    static constexpr qint64 maxBodyBytes = 4096;

    // Not owned; it must outlive the API.
    explicit TalkbackApi(RemoteControlEndpoint &remote) : _remote(remote) {}

    void setDesk(TalkbackDesk desk) { _desk = std::move(desk); }

    // Appends the routes; they must come before the commands' prefix route.
    void addRoutes(RouteTable &routes);

private:
    [[nodiscard]] HttpReply _notes() const;
    [[nodiscard]] HttpReply _post(const RouteRequest &request);
    [[nodiscard]] HttpReply _acknowledge(const RouteRequest &request);

    RemoteControlEndpoint &_remote;
    TalkbackDesk _desk;
};

} // namespace chronel::services
