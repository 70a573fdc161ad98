#pragma once

#include <QByteArrayList>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <vector>

namespace chronel::ui {

// For a view model whose properties are read afresh from the holders: remembers each named
// property's value as last announced and, at announce(), emits the NOTIFY of those whose value
// moved, and only those. Each property keeps a signal of its own; the view model calls announce()
// wherever something its properties read may have changed.
class PropertyAnnouncer {
public:
    // The properties must exist and each have a NOTIFY signal without arguments. Their values are
    // read here as the first ones announced: declare the announcer after the members they read.
    PropertyAnnouncer(QObject *owner, const QByteArrayList &properties);

    void announce();

private:
    struct Announced {
        QMetaProperty property;
        QVariant value;
    };
    QObject *_owner;
    std::vector<Announced> _announced;
};

} // namespace chronel::ui
