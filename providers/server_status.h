#pragma once

#include <QObject>

namespace chronel::providers {

// True while the viewer server runs; written by whoever starts or stops it.
class ServerStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    using QObject::QObject;

    [[nodiscard]] bool running() const { return _running; }
    void setRunning(bool running);

signals:
    void runningChanged(bool running);

private:
    bool _running = false;
};

} // namespace chronel::providers
