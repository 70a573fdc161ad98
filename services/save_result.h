#pragma once

#include <QString>

#include <optional>

namespace chronel::services {

// Outcome of a write: no error means it was written.
struct SaveResult {
    std::optional<QString> error{};
    [[nodiscard]] bool ok() const { return !error.has_value(); }
    [[nodiscard]] static SaveResult failure(QString message) { return {.error = std::move(message)}; }
};

} // namespace chronel::services
