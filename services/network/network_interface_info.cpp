/*
 * Joins name and address into one label; empty fields get no special treatment.
 */
#include "services/network/network_interface_info.h"

namespace chronel::services {

QString NetworkInterfaceInfo::toString() const {
    return name + QStringLiteral(" (") + address + QLatin1Char(')');
}

} // namespace chronel::services
