/*
 * Exposes to QML a creatable type that adds no properties, signals or state.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

class TransportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TransportViewModel(QObject *parent = nullptr);
};

} // namespace chronel::ui
