#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// Screen readers walk a list's rows in the order its delegates stand among their siblings, which
// is the order they were made in, not the order shown once rows move. followRows puts the
// delegates back in row order so that the accessibility tree reads the list as it is shown.
class AccessibleOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Children of container with an integer "index" property (a list's delegates) are restacked by
    // that index; the others keep their places around them.
    Q_INVOKABLE static void followRows(QQuickItem *container);
};

} // namespace chronel::ui
