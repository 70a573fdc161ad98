#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// Starting and stopping the viewer server, and the address the displays open.
class ServerControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString viewerUrl READ viewerUrl NOTIFY runningChanged)
public:
    explicit ServerControlsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool running() const;
    // The address of the running server, with the port it really listens on; empty when stopped.
    [[nodiscard]] QString viewerUrl() const;

    Q_INVOKABLE void startServer();
    Q_INVOKABLE void stopServer();

signals:
    void runningChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    providers::Container &_container;
};

} // namespace chronel::ui
