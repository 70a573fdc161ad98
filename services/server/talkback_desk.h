#pragma once

#include "models/talkback/talkback_log.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace chronel::services {

// The desk's side of talkback as the server's routes reach it: the holder of the notes lives above
// the server, so it hands these in. Without all of them the routes answer 503.
struct TalkbackDesk {
    // senderKey tells senders apart; sender is the name the desk sees.
    std::function<std::variant<models::TalkbackNote, models::TalkbackRefusal>(
        const std::string &senderKey, const std::string &sender, const std::string &text)>
        post{};
    std::function<const models::TalkbackLog &()> log{};
    // False when the note is unknown or was seen already.
    std::function<bool(std::uint64_t id)> acknowledge{};

    [[nodiscard]] bool isComplete() const { return post && log && acknowledge; }
};

} // namespace chronel::services
