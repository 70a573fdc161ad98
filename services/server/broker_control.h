#pragma once

#include "models/json_read.h"

#include <functional>
#include <optional>
#include <string>

namespace chronel::services {

// The room's link to its event network's broker, as /api/v1/broker reaches it: the link lives above
// the server, so it hands these in. Without both the route answers 503.
struct BrokerControl {
    // The settings and the status, the password never.
    std::function<models::Json()> status{};
    // Takes the members given (url, room, prefix, user, password, ca_file), all or none; the
    // refusal's sentence, naming the field at fault, or none.
    std::function<std::optional<std::string>(const models::Json &changes)> change{};

    [[nodiscard]] bool isComplete() const { return status && change; }
};

} // namespace chronel::services
