#include "ui/configuration/server/share_dialog_view_model.h"

#include <QClipboard>
#include <QGuiApplication>

namespace chronel::ui {

void ShareDialogViewModel::setUrl(const QString &url) {
    if (url == _url) {
        return;
    }
    _url = url;
    emit urlChanged();
    emit optionsTextChanged();
}

QString ShareDialogViewModel::optionsText() const {
    return _url + QStringLiteral("?only=timer\n") + _url + QStringLiteral("?bg=transparent\n") + _url +
           QStringLiteral("?scale=1.5");
}

void ShareDialogViewModel::copyUrl() {
    QGuiApplication::clipboard()->setText(_url);
    emit message(QStringLiteral("URL copiée dans le presse-papiers"), QStringLiteral("success"),
                 copiedMessageMs);
}

} // namespace chronel::ui
