/*
 * Gives QML a plain QObject type that adds no properties, signals or state.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

class MessageControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MessageControlsViewModel(QObject *parent = nullptr);
};

} // namespace chronel::ui
