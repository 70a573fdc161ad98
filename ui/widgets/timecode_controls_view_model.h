#pragma once

#include "models/timecode_signal.h"
#include "services/network/network_interface_info.h"
#include "services/network/network_interfaces.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The network timecode listeners: start and stop, the protocols and the interface of the next
// start, and the last signal received while the panel exists. The protocol choices are the panel's
// own and start as Art-Net only each time the panel is made; the interface is kept in the settings.
class TimeCodeControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY listeningChanged)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY listeningChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY listeningChanged)
    Q_PROPERTY(bool artNet READ artNet WRITE setArtNet NOTIFY protocolsChanged)
    Q_PROPERTY(bool proDjLink READ proDjLink WRITE setProDjLink NOTIFY protocolsChanged)
    Q_PROPERTY(bool rtpMidi READ rtpMidi WRITE setRtpMidi NOTIFY protocolsChanged)
    Q_PROPERTY(QString protocolCountText READ protocolCountText NOTIFY protocolsChanged)
    Q_PROPERTY(QStringList activeProtocolLines READ activeProtocolLines NOTIFY protocolsChanged)
    // [{label, address}] in the order of the drop-down.
    Q_PROPERTY(QVariantList interfaces READ interfaces NOTIFY interfacesChanged)
    Q_PROPERTY(int interfaceIndex READ interfaceIndex NOTIFY selectedInterfaceChanged)
    Q_PROPERTY(QString interfaceDisplayText READ interfaceDisplayText NOTIFY selectedInterfaceChanged)
    // The selected address, or "Toutes" when none is selected.
    Q_PROPERTY(QString interfaceText READ interfaceText NOTIFY selectedInterfaceChanged)
    // The orange box shown while listening and before any signal.
    Q_PROPERTY(QStringList diagnosticLines READ diagnosticLines NOTIFY selectedInterfaceChanged)
    // Under the active protocols: "Interface: " and the address, or "Toutes".
    Q_PROPERTY(QString interfaceLine READ interfaceLine NOTIFY selectedInterfaceChanged)
    Q_PROPERTY(bool hasSignal READ hasSignal NOTIFY lastSignalChanged)
    Q_PROPERTY(QStringList signalLines READ signalLines NOTIFY lastSignalChanged)
public:
    explicit TimeCodeControlsViewModel(QObject *parent = nullptr);
    // For tests: the interfaces of a made-up machine.
    TimeCodeControlsViewModel(services::InterfaceEnumerator enumerate, QObject *parent);
    ~TimeCodeControlsViewModel() override;

    [[nodiscard]] bool listening() const { return _listening; }
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] QString buttonIcon() const;
    [[nodiscard]] QColor buttonColor() const;

    [[nodiscard]] bool artNet() const { return _artNet; }
    [[nodiscard]] bool proDjLink() const { return _proDjLink; }
    [[nodiscard]] bool rtpMidi() const { return _rtpMidi; }
    void setArtNet(bool on);
    void setProDjLink(bool on);
    void setRtpMidi(bool on);
    [[nodiscard]] QString protocolCountText() const;
    [[nodiscard]] QStringList activeProtocolLines() const;

    [[nodiscard]] QVariantList interfaces() const;
    [[nodiscard]] int interfaceIndex() const;
    [[nodiscard]] QString interfaceDisplayText() const;
    [[nodiscard]] QString interfaceText() const;
    [[nodiscard]] QStringList diagnosticLines() const;
    [[nodiscard]] QString interfaceLine() const { return QStringLiteral("Interface: ") + interfaceText(); }
    [[nodiscard]] const std::optional<QString> &selectedInterface() const { return _selectedInterface; }

    [[nodiscard]] bool hasSignal() const { return _lastSignal.has_value(); }
    [[nodiscard]] QStringList signalLines() const;

    // "1 protocole sélectionné", "2 protocoles sélectionnés", "0 protocole sélectionné".
    [[nodiscard]] static QString protocolCountText(int count);
    // The six lines of "Dernier signal reçu:", the time in the machine's local time.
    [[nodiscard]] static QStringList signalLines(const models::TimeCodeSignal &signal);

    // Stops the listeners, or configures them with the panel's choices and starts them.
    Q_INVOKABLE void toggleListening();
    // Kept in the settings; the running listeners are not rebound.
    Q_INVOKABLE void chooseInterface(const QString &address);

signals:
    void listeningChanged();
    void protocolsChanged();
    void interfacesChanged();
    void selectedInterfaceChanged();
    void lastSignalChanged();

private:
    void _onSignal(const models::TimeCodeSignal &signal);
    void _loadInterfaces(const services::InterfaceEnumerator &enumerate);
    void _setProtocol(bool &choice, bool on);
    void _logProtocols() const;

    providers::Container &_container;
    bool _listening = false;
    bool _artNet = true;
    bool _proDjLink = false;
    bool _rtpMidi = false;
    std::vector<services::NetworkInterfaceInfo> _interfaces;
    std::optional<QString> _selectedInterface;
    std::optional<models::TimeCodeSignal> _lastSignal;
};

} // namespace chronel::ui
