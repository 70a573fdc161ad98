#pragma once

#include "models/remote/remote_command.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace chronel::services {
class OscReceiver;
} // namespace chronel::services

namespace chronel::providers {

class Container;

// Remote control over OSC: keeps the receiver in line with the operator's settings (the OSC switch
// and port, and the network interface chosen for the server panel; every IPv4 interface when none
// is chosen) and applies every authenticated command through the engine, as the window's buttons
// do. A port or an address that cannot be bound is logged and reported by the receiver; the rest
// of the program goes on. Lives on the main thread.
class OscControl : public QObject {
    Q_OBJECT
public:
    explicit OscControl(Container &container, QObject *parent = nullptr);
    ~OscControl() override;

    [[nodiscard]] services::OscReceiver &receiver() const { return *_receiver; }
    // The interface address the receiver listens on; empty for every IPv4 interface.
    [[nodiscard]] QString interfaceAddress() const;

private:
    struct Binding {
        QString address;
        int port = 0;
        bool operator==(const Binding &) const = default;
    };

    void _follow();
    void _apply(const models::RemoteCommand &command, const QString &sender);

    Container &_container;
    std::unique_ptr<services::OscReceiver> _receiver;
    // What the receiver was last asked to bind, whether it succeeded or not; none while off.
    std::optional<Binding> _binding;
};

} // namespace chronel::providers
