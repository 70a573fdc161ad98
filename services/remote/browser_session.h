#pragma once

#include "models/remote/session_role.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace chronel::services {

// A browser let in by pairing, as the session store keeps it. The browser holds the clear
// identifier in its cookie; the store only its SHA-256, so reading the store's file lets no one in.
struct BrowserSession {
    // Public: names the session in lists and in revocations; lets no one in.
    QString id{};
    // SHA-256 of the identifier the browser presents, in lowercase hexadecimal.
    QByteArray secretHash{};
    models::SessionRole role{models::SessionRole::lecture};
    QString name{};
    // The address it last came from.
    QString address{};
    std::int64_t createdMs{};
    std::int64_t lastContactMs{};
};

} // namespace chronel::services
