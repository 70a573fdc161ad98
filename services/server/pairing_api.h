#pragma once

#include "services/server/remote_control_endpoint.h"
#include "services/server/route_table.h"

namespace chronel::services {

// Browsers' way in, under /api/v1/: a pairing code for a role (POST pairings, for the token or a
// Régie session), the exchange of the code for a session cookie (POST pair, what the pairing page
// /pair sends), and the sessions' list and revocation. Lives on the main thread.
class PairingApi {
public:
    static constexpr qint64 maxBodyBytes = 4096;

    // Not owned; they must outlive the API.
    explicit PairingApi(RemoteControlEndpoint &remote) : _remote(remote) {}

    // Appends the routes; they must come before the commands' prefix route.
    void addRoutes(RouteTable &routes);

private:
    [[nodiscard]] HttpReply _createPairing(const RouteRequest &request);
    [[nodiscard]] HttpReply _pair(const RouteRequest &request);
    [[nodiscard]] HttpReply _sessions() const;
    [[nodiscard]] HttpReply _revoke(const RouteRequest &request);
    [[nodiscard]] HttpReply _revokeAll();

    RemoteControlEndpoint &_remote;
};

} // namespace chronel::services
