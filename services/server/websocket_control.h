#pragma once

#include "models/json_read.h"
#include "services/server/remote_control_endpoint.h"

#include <QHostAddress>

#include <string>

namespace chronel::services {

// Remote control over the displays' WebSocket, handed to the same endpoint as the HTTP commands:
// {"type": "auth", "token": "..."} makes the connection a controller, {"type": "command",
// "command": "<name>", ...arguments} runs a command for a controller, and each is answered with
// {"type": "reply", "ok": ...} (and the refusal's "status" and "error"). Lives on the main thread.
class WebSocketControl {
public:
    using Result = RemoteControlEndpoint::Result;

    // The endpoint is not owned and must outlive the adapter.
    explicit WebSocketControl(RemoteControlEndpoint &remote) : _remote(remote) {}

    // Nothing when the connection is now a controller: by the message's token, or without one by
    // the session its handshake carried (sessionId). caller becomes who it is.
    [[nodiscard]] Result authenticate(const QHostAddress &peer, const models::Json &message,
                                      const std::optional<QString> &sessionId,
                                      RemoteControlEndpoint::Caller &caller);
    // The arguments are the message's other members; the caller's role must allow the command.
    [[nodiscard]] Result command(const QHostAddress &peer, bool controller, const models::Json &message,
                                 const RemoteControlEndpoint::Caller &caller = {});

    // The session a handshake's cookie names, when a page of this server opened it.
    [[nodiscard]] std::optional<QString> sessionOf(const HttpRequest &handshake) const {
        return _remote.sessionOf(handshake);
    }

    // The reply message for a result.
    [[nodiscard]] static std::string reply(const Result &result);

private:
    RemoteControlEndpoint &_remote;
};

} // namespace chronel::services
