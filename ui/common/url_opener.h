#pragma once

#include <QUrl>

#include <functional>

namespace chronel::ui {

// Opens an address in the desktop's default browser; false when nothing could open it. Tests put
// their own in place so that no browser starts.
using UrlOpener = std::function<bool(const QUrl &url)>;

[[nodiscard]] bool openUrl(const QUrl &url);

// Installs an opener and returns the one it replaces. An empty one restores the desktop's.
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace chronel::ui
