#pragma once

#include "models/clock.h"
#include "providers/container.h"
#include "services/timecode/ltc_audio_input.h"
#include "show_fixture.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickStyle>

#include <memory>

// The program's setting for the window's QML tests: the Material style, the module, a fresh
// container installed as the program's, and the show fixture as `Show` in `Chronel.Testing`.
class QuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        _container = std::make_unique<chronel::providers::Container>(_clock);
        chronel::providers::Container::setInstance(_container.get());
        _show = std::make_unique<chronel::tests::ShowFixture>(*_container);
        // The audio backend warns at its first use on a machine without a sound server: here, not
        // in a test that fails on any warning when it switches LTC on.
        (void)chronel::services::LtcAudioInput::devices();
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("Chronel.Testing", 1, 0, "Show", _show.get());
    }
    void cleanupTestCase() {
        _show.reset();
        chronel::providers::Container::setInstance(nullptr);
        _container.reset();
    }

private:
    chronel::models::SystemClock _clock;
    std::unique_ptr<chronel::providers::Container> _container;
    std::unique_ptr<chronel::tests::ShowFixture> _show;
};
