#pragma once

#include "models/automation/automation_rules.h"
#include "ui/common/property_announcer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The "Automatisations" panel: the rules (when → do), a form that adds one, the OSC state feed's
// receivers, the whole set as JSON for a quick copy or a paste, and the last failures. Every change
// is the dispatcher's Automations command, checked by the same reader as the API's, so the panel
// refuses what the API refuses, with the same field named.
class AutomationsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One map per rule: "summary" ("Le timer démarre → OSC 127.0.0.1:9000 /lights/cue"), "enabled".
    Q_PROPERTY(QVariantList rules READ rules NOTIFY rulesChanged)
    Q_PROPERTY(QStringList triggerLabels READ triggerLabels CONSTANT)
    Q_PROPERTY(QString feedText READ feedText NOTIFY feedTextChanged)
    Q_PROPERTY(QString json READ json NOTIFY jsonChanged)
    // Why the last change was refused; empty once one went through.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // "21:04:05 · règle 2 · http POST http://10.0.0.5/cue · pas de réponse en 2 s", newest first.
    Q_PROPERTY(QStringList failures READ failures NOTIFY failuresChanged)
public:
    explicit AutomationsViewModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantList rules() const;
    [[nodiscard]] QStringList triggerLabels() const;
    // The feed's receivers as "host:port, host:port".
    [[nodiscard]] QString feedText() const;
    [[nodiscard]] QString json() const;
    [[nodiscard]] QString error() const { return _error; }
    [[nodiscard]] QStringList failures() const;

    // A rule of one action. type: "osc" (host, port, address, args: texts separated by commas) or
    // "http" (method, url, body). Returns whether it was added.
    Q_INVOKABLE bool addRule(int trigger, const QString &type, const QString &host, const QString &port,
                             const QString &address, const QString &args, const QString &method,
                             const QString &url, const QString &body);
    Q_INVOKABLE void removeRule(int index);
    Q_INVOKABLE void setRuleEnabled(int index, bool enabled);
    // "127.0.0.1:9001, 10.0.0.7:53000"; empty: no feed.
    Q_INVOKABLE bool applyFeed(const QString &text);
    // The whole set, as the API takes it.
    Q_INVOKABLE bool applyJson(const QString &text);

signals:
    void rulesChanged();
    void feedTextChanged();
    void jsonChanged();
    void errorChanged();
    void failuresChanged();

private:
    [[nodiscard]] const models::Automations &_current() const;
    // Checks the form with the API's reader and hands it to the dispatcher; the fault, its field
    // named, otherwise. fieldPrefix is cut from the field ("rules[3].actions[0].").
    bool _apply(const models::Json &form, const std::string &fieldPrefix = {});
    void _setError(const QString &error);

    providers::Container &_container;
    QString _error;
    PropertyAnnouncer _announcer;
};

} // namespace chronel::ui
