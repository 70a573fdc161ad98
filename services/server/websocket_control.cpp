/*
 * Translates the displays' JSON messages into calls on the remote control endpoint, and its
 * results into reply messages. It keeps no state per connection: the caller stores the controller
 * flag and the Caller that authentication fills in, and passes both back with each command.
 */
#include "services/server/websocket_control.h"

#include "services/remote/sender_rate_limiter.h"

namespace chronel::services {

using models::Json;

WebSocketControl::Result WebSocketControl::authenticate(const QHostAddress &peer, const Json &message,
                                                        const std::optional<QString> &sessionId,
                                                        RemoteControlEndpoint::Caller &caller) {
    const auto token = message.find("token");
    // A token that is not a text counts as absent, so the session is then what can identify the
    // caller.
    const std::optional<QString> presented =
        token != message.end() && token->is_string()
            ? std::optional(QString::fromStdString(token->get_ref<const std::string &>()))
            : std::nullopt;
    return _remote.authenticate(SenderRateLimiter::senderKey(peer), presented, sessionId, &caller);
}

WebSocketControl::Result WebSocketControl::command(const QHostAddress &peer, bool controller,
                                                   const Json &message,
                                                   const RemoteControlEndpoint::Caller &caller) {
    if (!controller) {
        return RemoteControlEndpoint::Refusal{
            401, "not authenticated; send {\"type\": \"auth\", \"token\": \"...\"} first"};
    }
    const auto name = message.find("command");
    if (name == message.end() || !name->is_string()) {
        return RemoteControlEndpoint::Refusal{400, "command: expected the command's name as a text"};
    }
    // Works on a copy, as the message is const: {"type": "command", "command": "x", "value": 3}
    // leaves {"value": 3}. With nothing left, null is passed rather than an empty object.
    Json arguments = message;
    arguments.erase("type");
    arguments.erase("command");
    if (arguments.empty()) {
        arguments = nullptr;
    }
    return _remote.run(SenderRateLimiter::senderKey(peer), name->get_ref<const std::string &>(), arguments,
                       caller);
}

// A result holds a refusal or nothing, so an empty one means success and gives "ok": true without
// status or error.
std::string WebSocketControl::reply(const Result &result) {
    Json reply{{"type", "reply"}, {"ok", !result}};
    if (result) {
        reply["status"] = result->status;
        reply["error"] = result->error;
    }
    return models::dumpCompact(reply);
}

} // namespace chronel::services
