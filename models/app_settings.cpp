/*
 * Writes the settings as one JSON object, with the timecode settings also nested whole under a key
 * of their own; an unset optional becomes null, so a reader finds the same keys whatever is set.
 */
#include "models/app_settings.h"

namespace chronel::models {

Json AppSettings::toJson() const {
    Json object = Json::object();
    object["auto_start_server"] = autoStartServer;
    object["selected_network_interface"] =
        selectedNetworkInterface ? Json(*selectedNetworkInterface) : Json(nullptr);
    object["timecode_network_interface"] =
        timecode.networkInterface ? Json(*timecode.networkInterface) : Json(nullptr);
    object["timecode_listening"] = timecode.listening;
    object["server_port"] = serverPort ? Json(*serverPort) : Json(nullptr);
    object["allowed_host_names"] = allowedHostNames;
    object["timecode"] = timeCodeSettingsJson(timecode);
    return object;
}

} // namespace chronel::models
