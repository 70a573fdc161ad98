/*
 * Builds an icon's resource address from its bare name, without looking for the file.
 */
#include "ui/common/icons.h"

namespace chronel::ui {

QUrl Icons::source(const QString &name) {
    if (name.isEmpty()) {
        return {};
    }
    return QUrl(QStringLiteral("qrc:/qt/qml/Chronel/Ui/common/icons/%1.svg").arg(name));
}

} // namespace chronel::ui
