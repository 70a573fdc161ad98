#pragma once

#include "models/remote/remote_command.h"
#include "models/timecode_settings.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace chronel::services {

class AuthRateLimiter;
class PairingCodes;
class RemoteTokenStore;
class SessionStore;

// What an edit of the show came to: the dispatcher's outcome with its reason, and the storage's
// error when the change was applied but not saved.
struct EditReply {
    models::CommandOutcome outcome = models::CommandOutcome::Applied;
    std::string reason{};
    std::optional<std::string> saveError{};
};

// What the server needs to take remote commands over HTTP and WebSocket: the operator's switch, the
// token, the shared limit of failed authentications, and the engine side that applies a command.
// The objects are not owned and must outlive the server. Without all of them every remote command
// is refused as disabled.
struct RemoteAccess {
    std::function<bool()> enabled{};
    const RemoteTokenStore *tokens = nullptr;
    AuthRateLimiter *authFailures = nullptr;
    std::function<models::RemoteCommandOutcome(const models::RemoteCommand &)> apply{};
    // The edits of the show API (timers, settings, look, undo), through the same dispatcher.
    std::function<EditReply(const models::ShowCommand &)> edit{};
    // The timecode listeners' settings and what is heard, for the API to read; optional.
    std::function<models::TimeCodeStatus()> timecode{};
    // Browsers let in by pairing, and the codes waiting; without them only the token is taken.
    SessionStore *sessions = nullptr;
    PairingCodes *pairings = nullptr;
    // Told of every refused command or authentication ("HTTP" or "WebSocket", the sender, the
    // status and the reason), for the operator's list of refusals; optional.
    std::function<void(const QString &transport, const QString &sender, int status,
                       const std::string &reason)>
        refused{};

    [[nodiscard]] bool isComplete() const { return enabled && tokens && authFailures && apply; }
};

} // namespace chronel::services
