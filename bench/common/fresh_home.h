#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace chronel::bench {

// A home of its own under the temporary folder, emptied first: a benchmark must not touch the
// operator's show or settings.
inline void useFreshHome(const QString &name) {
    const QString home = QDir::temp().filePath(name);
    QDir(home).removeRecursively();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
}

} // namespace chronel::bench
