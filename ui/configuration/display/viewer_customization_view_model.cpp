/*
 * Presents the look of the displays as properties and turns the operator's changes into a new
 * customization handed to the room state. A change goes from a setter, through a copy of the
 * current customization, to _apply; the state's stateChanged signal then runs the announcer. The
 * scale text and the corner stay outside that loop: they are read from the state once, then kept
 * here with signals of their own. Picking an image takes more steps before _apply, as the chooser
 * answers by callback and the file is copied to get an address. The blackout goes out as a command
 * instead.
 */
#include "ui/configuration/display/viewer_customization_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/log.h"
#include "services/server/chronel_server.h"
#include "services/storage/file_chooser.h"
#include "ui/common/url_opener.h"
#include "ui/common/view_model_support.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <charconv>
#include <cmath>

namespace chronel::ui {

namespace {

struct PositionChoice {
    const char *label;
    const char *value;
};
// The position in this table is the index given to the drop-down, so the order matters. The first
// entry is also the fallback for an unknown corner and the value after a reset.
constexpr std::array<PositionChoice, 4> positions{{{"Haut gauche", "top-left"},
                                                   {"Haut droite", "top-right"},
                                                   {"Bas gauche", "bottom-left"},
                                                   {"Bas droite", "bottom-right"}}};

// Doubles as the test for a known corner: "bottom-left" gives 2, a text that is not in the table
// gives -1.
int positionIndex(const QString &value) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (value == QLatin1String(positions[i].value)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The texts of one image, in the order logo, background.
struct ImageTexts {
    const char *openingLog;
    const char *pickerTitle;
    // The error text is appended directly, so the separator belongs to this string; the same holds
    // for the name put after "added".
    const char *errorPrefix;
    const char *stackLine;
    const char *added;
    const char *removingLog;
    const char *removed;
};
// Filled by position: every field is a plain character pointer, so two strings in the wrong order
// would still compile and show up under the wrong step.
constexpr ImageTexts logoTexts{"FileP picker: Ouverture du sélecteur de fichiers...",
                               "Sélectionner un logo",
                               "Erreur _pickLogoFile: ",
                               "Stack: ViewerCustomizationControls::_pickLogoFile",
                               "Logo ajouté: ",
                               "Suppression du logo...",
                               "Logo supprimé"};
constexpr ImageTexts backgroundTexts{"FilePicker: Ouverture du sélecteur de fichiers pour fond...",
                                     "Sélectionner un fond d'écran",
                                     "Erreur _pickBackgroundFile: ",
                                     "Stack: ViewerCustomizationControls::_pickBackgroundFile",
                                     "Fond ajouté: ",
                                     "Suppression du fond...",
                                     "Fond d'écran supprimé"};

// Extensions without the dot, as handed to the file chooser. The list is built on the first call
// and shared by the later ones.
const QStringList &imageExtensions() {
    static const QStringList all{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                 QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
                                 QStringLiteral("svg")};
    return all;
}

// A missing value and a stored empty text both come out empty here; hasLogo and hasBackground look
// at the optional itself and tell them apart.
QString optionalText(const std::optional<std::string> &value) {
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

ViewerCustomizationViewModel::ViewerCustomizationViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    // Start from what the displays show.
    const models::ViewerCustomization &stored = _customization();
    // Read once. A later change of the stored scale or corner from elsewhere does not reach these
    // two members, because the handler connected below only runs the announcer, whose list leaves
    // them out.
    _scaleText = textFromScale(stored.logoScale);
    const QString position = QString::fromStdString(stored.logoPosition);
    // The displays put a logo of an unknown corner at the top left.
    _logoPosition = positionIndex(position) >= 0 ? position : QString::fromLatin1(positions[0].value);
    // With this object as the context, Qt drops the connection when the panel is destroyed, so the
    // lambda cannot run on a dead announcer.
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            [this] { _announcer.announce(); });
}

// A reference into the current room state, read afresh on each call. No caller here holds it
// across an _apply.
const models::ViewerCustomization &ViewerCustomizationViewModel::_customization() const {
    return _container.roomStateProvider().state()->customization;
}

// Hands over the whole customization, not a difference: a caller that wants to keep the other
// settings has to start from the current one, as the copyWith calls do.
void ViewerCustomizationViewModel::_apply(const models::ViewerCustomization &customization) {
    _container.roomStateProvider().updateCustomization(customization);
}

QString ViewerCustomizationViewModel::logoUrl() const {
    return optionalText(_customization().logoUrl);
}

QString ViewerCustomizationViewModel::logoButtonText() const {
    return hasLogo() ? QStringLiteral("Changer logo") : QStringLiteral("Ajouter logo");
}

QString ViewerCustomizationViewModel::backgroundUrl() const {
    return optionalText(_customization().backgroundUrl);
}

QString ViewerCustomizationViewModel::backgroundButtonText() const {
    return hasBackground() ? QStringLiteral("Changer fond") : QStringLiteral("Ajouter fond");
}

void ViewerCustomizationViewModel::setShowCurrentTime(bool on) {
    _apply(_customization().copyWith({.showCurrentTime = on}));
}

// The blackout sits on the room state itself, beside the customization, which is why
// clearCustomization does not touch it.
bool ViewerCustomizationViewModel::fullBlackout() const {
    return _container.roomStateProvider().state()->fullBlackout;
}

// Sent as a Settings command that fills in fullBlackout alone, since _apply carries nothing but
// the customization.
void ViewerCustomizationViewModel::setFullBlackout(bool on) {
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::Settings, .settings = {.fullBlackout = on}});
}

void ViewerCustomizationViewModel::setShowTimecode(bool on) {
    logLine(lcWindow(), QStringLiteral("Changement showTimecode: ") +
                            (on ? QStringLiteral("true") : QStringLiteral("false")));
    _apply(_customization().copyWith({.showTimecode = on}));
}

double ViewerCustomizationViewModel::scaleFromText(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) {
        return 1.0;
    }
    // The pattern puts no limit on the exponent: "1e999" matches, but is too large for a double
    // and falls back to 1.0 below.
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The show's JSON form holds finite numbers only.
    return ok && std::isfinite(value) ? value : 1.0;
}

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, and picks the exponent form where that is shorter: 0.5 gives "0.5", 100000 gives
// "1e+05".
QString ViewerCustomizationViewModel::textFromScale(double scale) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), scale);
    // A double in its shortest form takes at most 24 characters, so the buffer has room to spare
    // and this is only a fallback.
    if (error != std::errc()) {
        return QStringLiteral("1.0");
    }
    // to_chars writes no terminating zero; the length comes from the end pointer.
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // A whole number comes out bare, so 2 becomes "2.0". A text with an exponent is left alone, as
    // "1e+05.0" would no longer read as a number, and the finite test keeps ".0" off "inf".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(scale)) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Keeps the text exactly as typed, even when it is no number, so the field is not rewritten under
// the operator's hands: "1." stays "1." while 1.0 is applied.
void ViewerCustomizationViewModel::setScaleText(const QString &text) {
    _setScaleText(text);
    _apply(_customization().copyWith({.logoScale = scaleFromText(text)}));
}

// Signals only on a real change, so a field bound both ways does not set off another round.
void ViewerCustomizationViewModel::_setScaleText(const QString &text) {
    if (text != _scaleText) {
        _scaleText = text;
        emit scaleTextChanged();
    }
}

// Stays within the table: the constructor, chooseLogoPosition and clearCustomization store known
// corners only.
int ViewerCustomizationViewModel::logoPositionIndex() const {
    return positionIndex(_logoPosition);
}

// Built from the same table as logoPositionIndex, so an index from there points at the matching
// entry here.
QVariantList ViewerCustomizationViewModel::positionChoices() {
    QVariantList list;
    for (const PositionChoice &choice : positions) {
        list.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(choice.label)},
                                {QStringLiteral("value"), QString::fromLatin1(choice.value)}});
    }
    return list;
}

// The index is derived from the value, so both signals have to go out together.
void ViewerCustomizationViewModel::_setLogoPosition(const QString &value) {
    if (value != _logoPosition) {
        _logoPosition = value;
        emit logoPositionChanged();
        emit logoPositionIndexChanged();
    }
}

void ViewerCustomizationViewModel::chooseLogoPosition(const QString &value) {
    // Refused before anything is stored, which keeps both _logoPosition and the customization on a
    // corner from the table.
    if (positionIndex(value) < 0) {
        return;
    }
    _setLogoPosition(value);
    _apply(_customization().copyWith({.logoPosition = value.toStdString()}));
}

void ViewerCustomizationViewModel::pickLogoFile() {
    _pickFile(Image::logo);
}

void ViewerCustomizationViewModel::pickBackgroundFile() {
    _pickFile(Image::background);
}

// Returns once the chooser has been asked; the rest happens in the callback. The lambda takes the
// image by value and _hostPicked looks the texts up again, so nothing refers to this call's
// locals.
void ViewerCustomizationViewModel::_pickFile(Image image) {
    const ImageTexts &texts = image == Image::logo ? logoTexts : backgroundTexts;
    logLine(lcWindow(), texts.openingLog);
    services::FileChooser &chooser = _container.fileChooserProvider();
    // The chooser may answer after the panel is gone; then nothing happens.
    QPointer<ViewerCustomizationViewModel> panel(this);
    chooser.chooseOpenFile(
        QString::fromUtf8(texts.pickerTitle), imageExtensions(),
        [panel, image](std::optional<QStringList> paths) {
            if (panel.isNull()) {
                return;
            }
            // No list and an empty list both count as cancelled; this test is also what allows
            // constFirst below.
            const bool picked = paths.has_value() && !paths->isEmpty();
            logLine(lcWindow(), QStringLiteral("FilePicker: Résultat = ") +
                                    (picked ? QStringLiteral("true") : QStringLiteral("false")));
            if (!picked) {
                logLine(lcWindow(), "FilePicker: Annulé par l'utilisateur");
                return;
            }
            panel->_hostPicked(image, paths->constFirst());
        },
        services::FileChooser::StartFolder::pictures);
}

// Copies the file first and stores its address only if that worked, so a failed copy leaves the
// current image in place.
void ViewerCustomizationViewModel::_hostPicked(Image image, const QString &path) {
    const ImageTexts &texts = image == Image::logo ? logoTexts : backgroundTexts;
    logLine(lcWindow(), QStringLiteral("FilePicker: Fichier sélectionné = ") + path);
    logLine(lcWindow(), "FileHosting: Copie du fichier...");
    const services::FileHostingService::Result hosted = _hosting.hostFile(path);
    if (!hosted.ok()) {
        logLine(lcWindow(), QString::fromUtf8(texts.errorPrefix) + *hosted.error);
        logLine(lcWindow(), texts.stackLine);
        emit message(QStringLiteral("Erreur: ") + *hosted.error, QStringLiteral("error"), messageMs);
        return;
    }
    // The displays are given the address of the hosted copy, not the path of the picked file.
    const QString address = services::FileHostingService::getLocalUrl(hosted.value);
    logLine(lcWindow(), QStringLiteral("FileHosting: URL locale = ") + address);
    const std::string url = address.toStdString();
    _apply(image == Image::logo ? _customization().copyWith({.logoUrl = url})
                                : _customization().copyWith({.backgroundUrl = url}));
    emit message(QString::fromUtf8(texts.added) + hosted.value, QStringLiteral("success"), messageMs);
}

void ViewerCustomizationViewModel::setLogoAddress(const QString &address) {
    _setImageAddress(Image::logo, address);
}

void ViewerCustomizationViewModel::setBackgroundAddress(const QString &address) {
    _setImageAddress(Image::background, address);
}

// Any text is taken as an address; an emptied field does not remove the image.
void ViewerCustomizationViewModel::_setImageAddress(Image image, const QString &address) {
    // A text of blanks alone is empty after trimming and is treated like an emptied field.
    const std::string url = address.trimmed().toStdString();
    if (url.empty()) {
        return;
    }
    _apply(image == Image::logo ? _customization().copyWith({.logoUrl = url})
                                : _customization().copyWith({.backgroundUrl = url}));
}

// The hosted file stays on disk.
void ViewerCustomizationViewModel::removeLogo() {
    logLine(lcWindow(), logoTexts.removingLog);
    _apply(_customization().removeLogo());
    emit message(QString::fromUtf8(logoTexts.removed), QStringLiteral("warning"), messageMs);
}

// As with the logo, only the customization changes; the hosting service is not called.
void ViewerCustomizationViewModel::removeBackground() {
    logLine(lcWindow(), backgroundTexts.removingLog);
    _apply(_customization().removeBackground());
    emit message(QString::fromUtf8(backgroundTexts.removed), QStringLiteral("warning"), messageMs);
}

// The default customization replaces everything at once. The scale text and the corner must be
// reset by hand, since a state change does not refresh them; their values are written out here,
// apart from the model's defaults.
void ViewerCustomizationViewModel::clearCustomization() {
    _apply(models::ViewerCustomization{});
    _setScaleText(QStringLiteral("1.0"));
    _setLogoPosition(QString::fromLatin1(positions[0].value));
}

void ViewerCustomizationViewModel::previewViewer() {
    const services::ChronelServer &server = _container.serverProvider().state();
    // Checked before the address is asked for, so a stopped server gives a message instead of a
    // dead page in the browser.
    if (!server.isRunning()) {
        emit message(QStringLiteral("Le serveur web doit être démarré pour prévisualiser"),
                     QStringLiteral("warning"), messageMs);
        return;
    }
    const QString address = server.viewerUrl();
    if (!openUrl(QUrl(address))) {
        emit message(QStringLiteral("Impossible d'ouvrir ") + address, QStringLiteral("error"), messageMs);
    }
}

} // namespace chronel::ui
