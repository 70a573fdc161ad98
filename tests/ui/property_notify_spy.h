#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace chronel::tests {

// Listens to the NOTIFY signal of every property of the objects it watches, and tells which ones
// spoke: "<prefix>.<property>", once per emission, and which of them spoke with a value that did
// not move.
class PropertyNotifySpy {
public:
    void watch(const QString &prefix, QObject *object) {
        const QMetaObject *meta = object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.hasNotifySignal()) {
                continue;
            }
            _watched.push_back({prefix + QLatin1Char('.') + QString::fromLatin1(property.name()), object,
                                property, property.read(object),
                                std::make_unique<QSignalSpy>(object, property.notifySignal())});
        }
    }

    // The properties notified since the last call, sorted; then listens afresh.
    QStringList take() {
        QStringList notified;
        _unmoved.clear();
        for (Watched &watched : _watched) {
            const QVariant now = watched.property.read(watched.object);
            for (qsizetype i = 0; i < watched.spy->count(); ++i) {
                notified << watched.name;
            }
            if (!watched.spy->isEmpty() && now == watched.last) {
                _unmoved << watched.name;
            }
            watched.spy->clear();
            watched.last = now;
        }
        notified.sort();
        return notified;
    }
    // Of the last take(), the properties notified while their value stayed as it was.
    [[nodiscard]] QStringList unmoved() const { return _unmoved; }

private:
    struct Watched {
        QString name;
        QObject *object;
        QMetaProperty property;
        QVariant last;
        std::unique_ptr<QSignalSpy> spy;
    };
    std::vector<Watched> _watched;
    QStringList _unmoved;
};

} // namespace chronel::tests
