#pragma once

#include "services/network/network_interface_info.h"
#include "services/network/network_interfaces.h"
#include "ui/common/property_announcer.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The viewer server's panel: its state, the automatic start at launch, the port to start on, the
// address to announce, the other names it answers for, start and stop, and the address the share
// dialog shows. The port field
// opens on the port the server last bound and, once a server runs, shows the port it really bound.
class ServerControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    Q_PROPERTY(bool autoStart READ autoStart NOTIFY autoStartChanged)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY portTextChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusColorChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY toggleTextChanged)
    Q_PROPERTY(QString toggleIcon READ toggleIcon NOTIFY toggleIconChanged)
    Q_PROPERTY(QColor toggleColor READ toggleColor NOTIFY toggleColorChanged)
    Q_PROPERTY(QStringList interfaceLabels READ interfaceLabels NOTIFY interfaceLabelsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString selectedInterface READ selectedInterface NOTIFY selectedInterfaceChanged)
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY selectedLineChanged)
    // Other names the displays reach this machine by, as kept ("regie.salle.example, autre").
    Q_PROPERTY(QString allowedHostNames READ allowedHostNames NOTIFY allowedHostNamesChanged)
    // While the server runs: "http://<address>:<port really bound>/viewer"; empty otherwise.
    Q_PROPERTY(QString viewerAddress READ viewerAddress NOTIFY viewerAddressChanged)
public:
    static constexpr int defaultPort = 8080;
    static constexpr int errorMessageMs = 4000;

    explicit ServerControlsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool running() const;
    [[nodiscard]] bool starting() const { return _isStarting; }
    [[nodiscard]] bool autoStart() const;
    [[nodiscard]] QString portText() const { return _portText; }
    void setPortText(const QString &text);
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] QString toggleText() const;
    [[nodiscard]] QString toggleIcon() const;
    [[nodiscard]] QColor toggleColor() const;
    [[nodiscard]] QStringList interfaceLabels() const;
    // The chosen address's place in the list; -1 when none is chosen or it is no longer listed.
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] QString selectedInterface() const { return _selectedInterface; }
    // "Adresse sélectionnée: 192.168.1.20", empty when none is chosen.
    [[nodiscard]] QString selectedLine() const;

    // The port field read as a whole number; 8080 when it is not one.
    [[nodiscard]] static int portFromText(const QString &text);
    // The root address the displays are given: the chosen interface (or the machine's address)
    // with, while the server runs, the port it really listens on (it moves on when the asked one
    // is taken), and the port field's otherwise.
    [[nodiscard]] static QString shareUrl(const QString &address, bool running, int listeningPort,
                                          const QString &portText);
    Q_INVOKABLE QString shareUrl() const;
    [[nodiscard]] QString viewerAddress() const;
    [[nodiscard]] QString allowedHostNames() const;

    Q_INVOKABLE void setAutoStart(bool value);
    // Keeps the names (trimmed); the server answers them at once, running or not.
    Q_INVOKABLE void setAllowedHostNames(const QString &names);
    // Saves the choice; the server still listens on every interface.
    Q_INVOKABLE void selectInterface(int index);
    // Stopped: starts a server on the port field's port. Running: asks for confirmation first.
    // Ignored while a start is under way.
    Q_INVOKABLE void toggleServer();
    // The operator confirmed the stop.
    Q_INVOKABLE void stopServer();

    // Lists the addresses afresh from this enumeration; a saved choice wins over the first entry.
    void loadNetwork(const services::InterfaceEnumerator &enumerate);

signals:
    void runningChanged();
    void startingChanged();
    void autoStartChanged();
    void statusTextChanged();
    void statusColorChanged();
    void toggleTextChanged();
    void toggleIconChanged();
    void toggleColorChanged();
    void interfaceLabelsChanged();
    void selectedIndexChanged();
    void selectedInterfaceChanged();
    void selectedLineChanged();
    void viewerAddressChanged();
    void allowedHostNamesChanged();
    void portTextChanged();
    void stopConfirmationRequested();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    void _startFinished(const std::optional<QString> &error);

    providers::Container &_container;
    QString _portText;
    bool _isStarting = false;
    QString _localIp = QStringLiteral("127.0.0.1");
    std::vector<services::NetworkInterfaceInfo> _interfaces;
    QString _selectedInterface; // empty: none chosen
    PropertyAnnouncer _announcer{this,
                                 {"running", "starting", "autoStart", "statusText", "statusColor",
                                  "toggleText", "toggleIcon", "toggleColor", "interfaceLabels",
                                  "selectedIndex", "selectedInterface", "selectedLine", "viewerAddress",
                                  "allowedHostNames"}};
};

} // namespace chronel::ui
