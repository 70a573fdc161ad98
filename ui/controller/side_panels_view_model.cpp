/*
 * Mirrors two collapse flags of the app settings for QML. A setter only writes to the settings
 * provider; the member and its signal follow when stateChanged comes back through _onSettings(),
 * so the settings stay the one source of both values.
 */
#include "ui/controller/side_panels_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "ui/common/notified_value.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

SidePanelsViewModel::SidePanelsViewModel(QObject *parent) : QObject(parent) {
    providers::AppSettingsNotifier &settings = programContainer().appSettingsProvider();
    connect(&settings, &providers::AppSettingsNotifier::stateChanged, this,
            &SidePanelsViewModel::_onSettings);
    // The signal reports later changes only, so the present settings are read once here.
    _onSettings(settings.state());
}

void SidePanelsViewModel::setServerCollapsed(bool value) {
    programContainer().appSettingsProvider().setServerPanelCollapsed(value);
}

void SidePanelsViewModel::setScreensCollapsed(bool value) {
    programContainer().appSettingsProvider().setScreensPanelCollapsed(value);
}

void SidePanelsViewModel::_onSettings(const models::AppSettings &settings) {
    if (assignIfChanged(_serverCollapsed, settings.serverPanelCollapsed)) {
        emit serverCollapsedChanged();
    }
    if (assignIfChanged(_screensCollapsed, settings.screensPanelCollapsed)) {
        emit screensCollapsedChanged();
    }
}

} // namespace chronel::ui
