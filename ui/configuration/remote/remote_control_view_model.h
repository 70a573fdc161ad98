#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The "Télécommande" panel: the HTTP and OSC switches, the OSC port, the token, and the examples a
// button panel or a show-control program can paste. The token is hidden until the operator asks;
// what is copied always carries it.
class RemoteControlViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool httpEnabled READ httpEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool oscEnabled READ oscEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString oscPort READ oscPort NOTIFY settingsChanged)
    Q_PROPERTY(QString oscStatus READ oscStatus NOTIFY statusChanged)
    Q_PROPERTY(QColor oscStatusColor READ oscStatusColor NOTIFY statusChanged)
    Q_PROPERTY(bool tokenShown READ tokenShown NOTIFY tokenChanged)
    Q_PROPERTY(QString tokenText READ tokenText NOTIFY tokenChanged)
    Q_PROPERTY(QString httpHint READ httpHint NOTIFY examplesChanged)
    Q_PROPERTY(QStringList httpExamples READ httpExamples NOTIFY examplesChanged)
    Q_PROPERTY(QStringList oscTargets READ oscTargets NOTIFY examplesChanged)
    Q_PROPERTY(QStringList oscExamples READ oscExamples NOTIFY examplesChanged)
    // The last refused remote commands, newest first: "21:04:05 · HTTP · 192.168.1.30 · 401 invalid token".
    Q_PROPERTY(QStringList refusals READ refusals NOTIFY refusalsChanged)
public:
    explicit RemoteControlViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool httpEnabled() const;
    [[nodiscard]] bool oscEnabled() const;
    [[nodiscard]] QString oscPort() const;
    // Off, listening (with the port), or why it cannot listen.
    [[nodiscard]] QString oscStatus() const;
    [[nodiscard]] QColor oscStatusColor() const;
    [[nodiscard]] bool tokenShown() const { return _tokenShown; }
    [[nodiscard]] QString tokenText() const;
    // What still stands between the examples and the program; empty when they work as they are.
    [[nodiscard]] QString httpHint() const;
    [[nodiscard]] QStringList httpExamples() const { return _examples(false, true); }
    // Where a controller sends OSC: "address:port", one per address the receiver can be reached on.
    [[nodiscard]] QStringList oscTargets() const;
    [[nodiscard]] QStringList oscExamples() const { return _examples(false, false); }

    Q_INVOKABLE void setHttpEnabled(bool value);
    Q_INVOKABLE void setOscEnabled(bool value);
    // The error to show under the port field for this text; empty when it is a valid port.
    Q_INVOKABLE QString portError(const QString &text) const;
    // Applies a valid port; returns false (and changes nothing) otherwise.
    Q_INVOKABLE bool applyOscPort(const QString &text);
    Q_INVOKABLE void toggleTokenShown();
    Q_INVOKABLE void copyToken();
    // Copies one example with the real token in it.
    Q_INVOKABLE void copyHttpExample(int index);
    Q_INVOKABLE void copyOscExample(int index);
    // The old token stops working before this returns.
    Q_INVOKABLE void regenerateToken();

    [[nodiscard]] QStringList refusals() const;

signals:
    void settingsChanged();
    void statusChanged();
    void tokenChanged();
    void examplesChanged();
    void refusalsChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    [[nodiscard]] QString _token(bool real) const;
    [[nodiscard]] QString _httpBase() const;
    [[nodiscard]] QStringList _examples(bool realToken, bool http) const;
    void _copy(const QString &text, const QString &done);

    providers::Container &_container;
    bool _tokenShown = false;
    // Every usable IPv4 address, read once: the receiver listens on all of them when no interface
    // is chosen.
    QStringList _interfaceAddresses;
};

} // namespace chronel::ui
