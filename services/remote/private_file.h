#pragma once

#include <QByteArray>
#include <QString>

namespace chronel::services {

// Writes the whole of bytes to a new file of mode 0600 beside path, flushed to disk, and renames it
// over path: no other user can read it, even during the write, and a reader sees the old content
// or the new one, never a part. Makes the folder when needed. Gives the system's error, or an
// empty text on success.
[[nodiscard]] QString writePrivately(const QString &path, const QByteArray &bytes);

// Takes the rights of group and others off a file loosened by hand.
void keepPrivate(const QString &path);

} // namespace chronel::services
