#pragma once

#include "models/room_state.h"
#include "models/viewer_customization.h"
#include "services/hosting/file_hosting_service.h"
#include "ui/common/property_announcer.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The look of the displays: logo and background (a picture from disk, hosted by the viewer server,
// or an address), the logo's scale and corner, the clock and timecode switches. Every change goes
// to the show's customization, which the displays follow. The scale text and the corner are the
// panel's own, started from the stored customization.
class ViewerCustomizationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY hasLogoChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY logoUrlChanged)
    Q_PROPERTY(QString logoLine READ logoLine NOTIFY logoLineChanged)
    Q_PROPERTY(QString logoButtonText READ logoButtonText NOTIFY logoButtonTextChanged)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY hasBackgroundChanged)
    Q_PROPERTY(QString backgroundUrl READ backgroundUrl NOTIFY backgroundUrlChanged)
    Q_PROPERTY(QString backgroundLine READ backgroundLine NOTIFY backgroundLineChanged)
    Q_PROPERTY(QString backgroundButtonText READ backgroundButtonText NOTIFY backgroundButtonTextChanged)
    Q_PROPERTY(
        bool showCurrentTime READ showCurrentTime WRITE setShowCurrentTime NOTIFY showCurrentTimeChanged)
    Q_PROPERTY(bool showTimecode READ showTimecode WRITE setShowTimecode NOTIFY showTimecodeChanged)
    // "Noir complet": a blackout hides everything on the displays, the logo and the clock too.
    Q_PROPERTY(bool fullBlackout READ fullBlackout WRITE setFullBlackout NOTIFY fullBlackoutChanged)
    Q_PROPERTY(QString scaleText READ scaleText WRITE setScaleText NOTIFY scaleTextChanged)
    Q_PROPERTY(QString logoPosition READ logoPosition NOTIFY logoPositionChanged)
    Q_PROPERTY(int logoPositionIndex READ logoPositionIndex NOTIFY logoPositionIndexChanged)
    // [{label, value}] in the order of the drop-down.
    Q_PROPERTY(QVariantList positionChoices READ positionChoices CONSTANT)
public:
    static constexpr int messageMs = 4000;

    explicit ViewerCustomizationViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool hasLogo() const { return _customization().logoUrl.has_value(); }
    [[nodiscard]] QString logoUrl() const;
    [[nodiscard]] QString logoLine() const { return QStringLiteral("Logo: ") + logoUrl(); }
    [[nodiscard]] QString logoButtonText() const;
    [[nodiscard]] bool hasBackground() const { return _customization().backgroundUrl.has_value(); }
    [[nodiscard]] QString backgroundUrl() const;
    [[nodiscard]] QString backgroundLine() const { return QStringLiteral("Fond: ") + backgroundUrl(); }
    [[nodiscard]] QString backgroundButtonText() const;
    [[nodiscard]] bool showCurrentTime() const { return _customization().showCurrentTime; }
    [[nodiscard]] bool fullBlackout() const;
    void setFullBlackout(bool on);
    [[nodiscard]] bool showTimecode() const { return _customization().showTimecode; }
    void setShowCurrentTime(bool on);
    void setShowTimecode(bool on);

    [[nodiscard]] QString scaleText() const { return _scaleText; }
    // The operator's typing: every change is applied at once.
    void setScaleText(const QString &text);
    [[nodiscard]] QString logoPosition() const { return _logoPosition; }
    [[nodiscard]] int logoPositionIndex() const;
    [[nodiscard]] static QVariantList positionChoices();

    // A decimal number with an optional sign, decimal point and exponent, blanks around allowed;
    // anything else, and a number too large to be finite, gives 1.0. No decimal comma.
    [[nodiscard]] static double scaleFromText(const QString &text);
    // The shortest text that reads back as the same scale, with at least one decimal ("1.0").
    [[nodiscard]] static QString textFromScale(double scale);

    // From disk, through the window's file chooser, copied into the hosted images.
    Q_INVOKABLE void pickLogoFile();
    Q_INVOKABLE void pickBackgroundFile();
    // The address given in the URL dialog; blanks around are dropped and an empty one changes nothing.
    Q_INVOKABLE void setLogoAddress(const QString &address);
    Q_INVOKABLE void setBackgroundAddress(const QString &address);
    Q_INVOKABLE void removeLogo();
    Q_INVOKABLE void removeBackground();
    // One of "top-left", "top-right", "bottom-left", "bottom-right"; anything else is ignored.
    Q_INVOKABLE void chooseLogoPosition(const QString &value);
    // "Réinitialiser": the default look, without asking.
    Q_INVOKABLE void clearCustomization();
    // "Prévisualiser": the running server's viewer page in the desktop's browser.
    Q_INVOKABLE void previewViewer();

signals:
    void hasLogoChanged();
    void logoUrlChanged();
    void logoLineChanged();
    void logoButtonTextChanged();
    void hasBackgroundChanged();
    void backgroundUrlChanged();
    void backgroundLineChanged();
    void backgroundButtonTextChanged();
    void showCurrentTimeChanged();
    void showTimecodeChanged();
    void fullBlackoutChanged();
    void scaleTextChanged();
    void logoPositionChanged();
    void logoPositionIndexChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    enum class Image { logo, background };

    [[nodiscard]] const models::ViewerCustomization &_customization() const;
    void _apply(const models::ViewerCustomization &customization);
    void _pickFile(Image image);
    void _hostPicked(Image image, const QString &path);
    void _setImageAddress(Image image, const QString &address);
    void _setLogoPosition(const QString &value);
    void _setScaleText(const QString &text);

    providers::Container &_container;
    services::FileHostingService _hosting;
    QString _scaleText;
    QString _logoPosition;
    PropertyAnnouncer _announcer{this,
                                 {"hasLogo", "logoUrl", "logoLine", "logoButtonText", "hasBackground",
                                  "backgroundUrl", "backgroundLine", "backgroundButtonText",
                                  "showCurrentTime", "showTimecode", "fullBlackout"}};
};

} // namespace chronel::ui
