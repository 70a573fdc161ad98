#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// Where the window's icons live: common/icons/<name>.svg in the module's resources, drawn on a
// 24 × 24 grid in black and tinted by the controls' icon.color. QML reads it as `Icons`.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The icon's file; an empty name gives an empty url, which shows nothing.
    Q_INVOKABLE static QUrl source(const QString &name);
};

} // namespace chronel::ui
