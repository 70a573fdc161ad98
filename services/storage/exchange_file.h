#pragma once

#include "services/save_result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace chronel::services {

struct TextFile {
    QString text{};
    std::optional<QString> error{};
    [[nodiscard]] bool ok() const { return !error.has_value(); }
};

// Reads a whole file as UTF-8 text; a leading byte-order mark is dropped. A file that cannot be
// read, or whose bytes are not well-formed UTF-8, gives an error naming the file.
[[nodiscard]] TextFile readUtf8TextFile(const QString &path);

// Reads a whole file as bytes; throws std::runtime_error naming the file when it cannot be read.
[[nodiscard]] QByteArray readWholeFile(const QString &path);

// Writes the bytes in place of the file's content, atomically: readers see the old content or the
// new, never a part of it.
[[nodiscard]] SaveResult writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace chronel::services
