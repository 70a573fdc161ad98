/*
 * Finds which of an object's properties moved by reading each through the meta-object and
 * comparing it with the value kept from the previous round.
 */
#include "ui/common/property_announcer.h"

#include <QMetaMethod>

namespace chronel::ui {

PropertyAnnouncer::PropertyAnnouncer(QObject *owner, const QByteArrayList &properties) : _owner(owner) {
    const QMetaObject *meta = owner->metaObject();
    for (const QByteArray &name : properties) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
        Q_ASSERT_X(property.isValid() && property.hasNotifySignal(), "PropertyAnnouncer", name.constData());
        _announced.push_back({property, property.read(owner)});
    }
}

void PropertyAnnouncer::announce() {
    for (Announced &announced : _announced) {
        QVariant value = announced.property.read(_owner);
        if (value == announced.value) {
            continue;
        }
        // Stored before the signal goes out, so a slot that calls announce() again finds this
        // value equal and does not emit it twice.
        announced.value = std::move(value);
        announced.property.notifySignal().invoke(_owner, Qt::DirectConnection);
    }
}

} // namespace chronel::ui
