#pragma once

#include "ui/common/property_announcer.h"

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
    Q_PROPERTY(bool httpEnabled READ httpEnabled NOTIFY httpEnabledChanged)
    Q_PROPERTY(bool oscEnabled READ oscEnabled NOTIFY oscEnabledChanged)
    Q_PROPERTY(QString oscPort READ oscPort NOTIFY oscPortChanged)
    Q_PROPERTY(QString oscStatus READ oscStatus NOTIFY oscStatusChanged)
    Q_PROPERTY(QColor oscStatusColor READ oscStatusColor NOTIFY oscStatusColorChanged)
    Q_PROPERTY(bool tokenShown READ tokenShown NOTIFY tokenShownChanged)
    Q_PROPERTY(QString tokenText READ tokenText NOTIFY tokenTextChanged)
    Q_PROPERTY(QString httpHint READ httpHint NOTIFY httpHintChanged)
    Q_PROPERTY(QStringList httpExamples READ httpExamples NOTIFY httpExamplesChanged)
    Q_PROPERTY(QStringList oscTargets READ oscTargets NOTIFY oscTargetsChanged)
    Q_PROPERTY(QStringList oscExamples READ oscExamples NOTIFY oscExamplesChanged)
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
    void httpEnabledChanged();
    void oscEnabledChanged();
    void oscPortChanged();
    void oscStatusChanged();
    void oscStatusColorChanged();
    void tokenShownChanged();
    void tokenTextChanged();
    void httpHintChanged();
    void httpExamplesChanged();
    void oscTargetsChanged();
    void oscExamplesChanged();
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
    PropertyAnnouncer _announcer{this,
                                 {"httpEnabled", "oscEnabled", "oscPort", "oscStatus", "oscStatusColor",
                                  "tokenShown", "tokenText", "httpHint", "httpExamples", "oscTargets",
                                  "oscExamples"}};
};

} // namespace chronel::ui
