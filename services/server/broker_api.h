#pragma once

#include "services/server/broker_control.h"
#include "services/server/route_table.h"

namespace chronel::services {

// /api/v1/broker: the event network's broker, as the panel « Réseau d'événements » shows it. Reading
// and changing it take the settings right: the address and the user are the venue's. Lives on the
// main thread.
class BrokerApi {
public:
    static constexpr qint64 maxBodyBytes = 8192;

    void setControl(BrokerControl control) { _control = std::move(control); }

    // Appends the routes; they must come before the commands' prefix route.
    void addRoutes(RouteTable &routes);

private:
    [[nodiscard]] HttpReply _status() const;
    [[nodiscard]] HttpReply _change(const RouteRequest &request);

    BrokerControl _control;
};

} // namespace chronel::services
