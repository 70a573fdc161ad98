/*
 * Sends each address to the installed opener, or to the desktop while the installed one is empty,
 * as at start.
 */
#include "ui/common/url_opener.h"

#include <QDesktopServices>

#include <utility>

namespace chronel::ui {

namespace {
UrlOpener installedOpener;
} // namespace

bool openUrl(const QUrl &url) {
    return installedOpener ? installedOpener(url) : QDesktopServices::openUrl(url);
}

UrlOpener setUrlOpener(UrlOpener opener) {
    return std::exchange(installedOpener, std::move(opener));
}

} // namespace chronel::ui
