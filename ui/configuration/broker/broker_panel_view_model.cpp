/*
 * Presents the broker's settings and the state of its link as texts and a colour, and passes edits
 * on to them. The getters keep no copy: each reads the settings or the link when asked. The
 * announcer compares those readings with the last ones announced, and runs after a signal from
 * either source, on a timer and after an edit made here.
 */
#include "ui/configuration/broker/broker_panel_view_model.h"

#include "providers/broker_link_provider.h"
#include "providers/broker_settings.h"
#include "providers/container.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

BrokerPanelViewModel::BrokerPanelViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    const auto announce = [this] { _announcer.announce(); };
    connect(&_container.brokerSettingsProvider(), &providers::BrokerSettings::changed, this, announce);
    connect(&_container.brokerLinkProvider(), &providers::BrokerLink::statusChanged, this, announce);
    // Polls each second besides the two signals, so a value that moves without either is announced
    // at the next tick.
    _refresh.setInterval(1000);
    connect(&_refresh, &QTimer::timeout, this, announce);
    _refresh.start();
    // Catches what moved between the announcer's first reading and the connections above.
    _announcer.announce();
}

QString BrokerPanelViewModel::url() const {
    return _container.brokerSettingsProvider().values().url;
}

QString BrokerPanelViewModel::room() const {
    return _container.brokerSettingsProvider().values().room;
}

QString BrokerPanelViewModel::prefix() const {
    return _container.brokerSettingsProvider().values().prefix;
}

QString BrokerPanelViewModel::user() const {
    return _container.brokerSettingsProvider().values().user;
}

QString BrokerPanelViewModel::caFile() const {
    return _container.brokerSettingsProvider().values().caFile;
}

bool BrokerPanelViewModel::passwordSet() const {
    return _container.brokerSettingsProvider().hasPassword();
}

QString BrokerPanelViewModel::status() const {
    const providers::BrokerLink &link = _container.brokerLinkProvider();
    // The order of these tests decides the text: no broker comes first, and a last error is shown
    // only while the link is not connected.
    if (link.broker().isEmpty()) {
        return QStringLiteral("Aucun broker : la salle n'est publiée nulle part");
    }
    if (link.isConnected()) {
        return QStringLiteral("Connecté à %1 · salle « %2 »").arg(link.broker(), room());
    }
    if (!link.lastError().isEmpty()) {
        return QStringLiteral("Non connecté : %1 ; nouvel essai bientôt").arg(link.lastError());
    }
    return QStringLiteral("Connexion à %1…").arg(link.broker());
}

// Tests the link in the same order as status(), so colour and text agree: red goes with an error,
// orange with a connection under way.
QColor BrokerPanelViewModel::statusColor() const {
    const providers::BrokerLink &link = _container.brokerLinkProvider();
    if (link.broker().isEmpty()) {
        return palette::grey;
    }
    if (link.isConnected()) {
        return palette::green;
    }
    return link.lastError().isEmpty() ? palette::orange : palette::red;
}

QString BrokerPanelViewModel::messagesOut() const {
    const providers::BrokerLink &link = _container.brokerLinkProvider();
    if (link.broker().isEmpty()) {
        return {};
    }
    const std::uint64_t count = link.messagesOut();
    // The second arg fills both places of %2: a count of 1 gives "1 message envoyé", 2 gives "2
    // messages envoyés".
    return QStringLiteral("%1 message%2 envoyé%2")
        .arg(count)
        .arg(count > 1 ? QStringLiteral("s") : QString());
}

QString BrokerPanelViewModel::apply(const QString &url, const QString &room, const QString &prefix,
                                    const QString &user, const QString &password, const QString &caFile) {
    models::Json changes = {{"url", url.toStdString()},
                            {"room", room.toStdString()},
                            {"prefix", prefix.toStdString()},
                            {"user", user.toStdString()},
                            {"ca_file", caFile.toStdString()}};
    // An empty password leaves the key out of the changes instead of sending an empty one;
    // removing the password is left to forgetPassword.
    if (!password.isEmpty()) {
        changes["password"] = password.toStdString();
    }
    const std::optional<std::string> problem = _container.brokerLinkProvider().change(changes);
    _announcer.announce();
    return problem ? QString::fromStdString(*problem) : QString();
}

void BrokerPanelViewModel::forgetPassword() {
    (void)_container.brokerSettingsProvider().setPassword(QString());
    _announcer.announce();
}

} // namespace chronel::ui
