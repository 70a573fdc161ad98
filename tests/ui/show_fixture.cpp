/*
 * Lets QML tests drive and inspect a whole Container through plain Qt types. Setters convert their
 * arguments and call the container's providers directly, and getters read the providers' current
 * state back, mostly with an empty string where a value is absent. The fixture itself holds what
 * stands around the program: a scripted file chooser, the URLs it was asked to open, client
 * displays connected to the server, and a socket that keeps a port busy. Displays are addressed by
 * the order in which they connected, and need a running server first. reset() brings the shared
 * container back to a known state between tests, so a setter that leaves a lasting change needs
 * its counterpart there.
 */
#include "show_fixture.h"

#include "timecode/ltc_audio.h"
#include "models/chronel.h"
#include "models/uuid.h"
#include "models/schedule/schedule_projection.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/talkback_provider.h"
#include "providers/timecode_provider.h"
#include "scripted_file_chooser.h"
#include "server/server_test_support.h"
#include "services/remote/session_store.h"
#include "services/server/chronel_server.h"
#include "services/timecode/ltc_audio_input.h"
#include "services/timecode/timecode_ingestor.h"
#include "ui/common/url_opener.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUdpSocket>

namespace chronel::tests {

namespace {

// Null for an index outside the list: with three timers, 2 is the last one, while 3 and -1 give
// null. The pointer reaches into the state's own list, so callers read from it at once and do not
// keep it.
const models::Chronel *timerAt(const models::RoomState &state, int index) {
    const auto &timers = *state.timers;
    if (index < 0 || static_cast<std::size_t>(index) >= timers.size()) {
        return nullptr;
    }
    return &timers[static_cast<std::size_t>(index)];
}

} // namespace

ShowFixture::ShowFixture(providers::Container &container, QObject *parent)
    : QObject(parent), _container(container) {
    // The container takes ownership of the chooser, and the fixture keeps a plain pointer to
    // script it. That pointer is good only while the container holds this chooser, so the fixture
    // has to go before the container.
    auto chooser = std::make_unique<ScriptedFileChooser>();
    _fileChooser = chooser.get();
    _container.installFileChooser(std::move(chooser));
    // Records the address and reports success in place of opening it. The opener is set for the
    // whole program and captures this fixture, which is why the destructor has to take it back.
    ui::setUrlOpener([this](const QUrl &url) {
        _openedUrls.append(url.toString());
        return true;
    });
}

// Without this the opener would still point at a fixture that is gone.
ShowFixture::~ShowFixture() {
    ui::setUrlOpener({});
}

// A role name that does not parse falls back to lecture, so a misspelt role still asks for a
// session.
void ShowFixture::pairBrowser(const QString &role, const QString &name, const QString &address) {
    (void)_container.sessionStoreProvider().open(
        models::parseSessionRole(role.toStdString()).value_or(models::SessionRole::lecture), name, address);
}

// The sender's name serves twice: "Regie" is posted as "session:Regie" and as "Regie".
void ShowFixture::sendTalkback(const QString &sender, const QString &text) {
    (void)_container.talkbackProvider().post("session:" + sender.toStdString(), sender.toStdString(),
                                             text.toStdString());
}

// Works on the container in place, since the QML engine and its objects may keep using it. The
// clipboard and the files in the scratch folder are left as they are.
void ShowFixture::reset() {
    _container.sessionStoreProvider().revokeAll();
    _container.talkbackProvider().acknowledgeAll();
    auto &engine = _container.roomStateProvider();
    (void)engine.clearAllTimers();
    engine.hideMessage();
    engine.setBlackout(false);
    engine.setAutoAdvance(false);
    engine.setOvertime(false);
    engine.setPlannedStart(std::nullopt);
    engine.setMessagePresets({});
    engine.setAutomations({});
    _container.serverProvider().stop();
    // The next display to connect has index 0 again.
    _displays.clear();
    _occupied.reset();
    // An answer left in the script would otherwise go to the first dialog of the next test.
    _fileChooser->clear();
    _container.timeCodeIngestorProvider().stopListening();
    // The ingestor's own defaults, as a fresh program has them.
    _container.timeCodeIngestorProvider().configureProtocols(true, QStringLiteral("any"), false, false);
    _container.timeCodeIngestorProvider().configureLtc(false, QByteArray(), 0);
    (void)_container.timeCodeProvider().apply(models::TimeCodeSettings{});
    _container.roomStateProvider().updateCustomization(models::ViewerCustomization{});
    _openedUrls.clear();
    _container.appSettingsProvider().setServerPanelCollapsed(false);
    _container.appSettingsProvider().setScreensPanelCollapsed(false);
}

// Fields not named here keep the defaults of create(). The id returned is that of the timer made
// here, ready for select().
QString ShowFixture::addTimer(const QString &title, const QString &speaker, qint64 durationMs) {
    const models::Chronel timer = models::Chronel::create(
        {.title = title.toStdString(), .speaker = speaker.toStdString(), .durationMs = durationMs});
    (void)_container.roomStateProvider().addTimer(timer);
    return QString::fromStdString(timer.id);
}

// For timer fields that addTimer does not offer. The text must hold a JSON object, "{}" at the
// least.
QString ShowFixture::addTimerFields(const QString &title, const QString &json) {
    models::Json fields = models::parseJson(json.toStdString());
    // Set after parsing, so they win over the same keys in the text: a "title" given there is
    // replaced by the argument.
    fields["id"] = models::generateUuidV4();
    fields["title"] = title.toStdString();
    const models::Chronel timer = models::Chronel::fromJson(fields);
    (void)_container.roomStateProvider().addTimer(timer);
    return QString::fromStdString(timer.id);
}

void ShowFixture::setOnTheClock(bool value) {
    _container.roomStateProvider().setOnTheClock(value);
}

void ShowFixture::select(const QString &id) {
    _container.roomStateProvider().selectTimer(id.toStdString());
}

void ShowFixture::start() {
    _container.roomStateProvider().start();
}

// The engine takes the whole list at once, so this copies the current presets, appends one and
// hands the copy back. A colour name that is not known becomes green.
void ShowFixture::addMessagePreset(const QString &text, const QString &color) {
    auto &engine = _container.roomStateProvider();
    std::vector<models::MessagePreset> presets = engine.state()->messagePresets;
    presets.push_back(
        {.text = text.toStdString(),
         .color = models::messageColorFromName(color.toStdString()).value_or(models::MessageColor::green)});
    engine.setMessagePresets(std::move(presets));
}

// Uses the same green fallback as addMessagePreset.
void ShowFixture::showMessage(const QString &text, const QString &color) {
    _container.roomStateProvider().showMessage(
        text.toStdString(),
        models::messageColorFromName(color.toStdString()).value_or(models::MessageColor::green));
}

// The result of a start is dropped here, so a test that cares whether it worked asks
// serverRunning().
void ShowFixture::setServerRunning(bool running) {
    if (running) {
        (void)_container.serverProvider().start();
    } else {
        _container.serverProvider().stop();
    }
}

void ShowFixture::setBlackout(bool value) {
    _container.roomStateProvider().setBlackout(value);
}

// Holds a port so that a test can see the program meet a busy one. One port is held at a time: the
// previous socket is closed by the assignment, before the new one listens, so the same port can be
// taken twice in a row. False means that listening failed.
bool ShowFixture::occupyPort(int port) {
    _occupied = std::make_unique<QTcpServer>();
    return _occupied->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port));
}

void ShowFixture::releasePort() {
    _occupied.reset();
}

// Replaces the server with one on the given port. Starting it is a separate call.
void ShowFixture::useServerPort(int port) {
    _container.serverProvider().stop();
    _container.serverProvider().createServer(port);
}

// True means that the connection opened and was kept, not that the server has dealt with the
// hello. A failed attempt takes no index, so the indexes count successful connections only. The
// view argument travels in the hello, while the address asks for "lean" in each case.
bool ShowFixture::connectDisplay(const QString &clientId, const QString &view) {
    const services::ChronelServer &server = _container.serverProvider().state();
    auto display = std::make_unique<testing::DisplayClient>();
    if (!server.isRunning() || !display->open(static_cast<quint16>(server.port()), "/ws?view=lean")) {
        return false;
    }
    // With an empty id the display connects but does not introduce itself.
    if (!clientId.isEmpty()) {
        display->send(models::Json{
            {"type", "hello"},
            {"data",
             {{"client_id", clientId.toStdString()}, {"user_agent", "Test"}, {"view", view.toStdString()}}}});
    }
    _displays.push_back(std::move(display));
    return true;
}

// An index with no display is ignored, without a sign to the caller.
void ShowFixture::sendDisplayFigures(int index, double rttMs, double clockOffsetMs) {
    if (index >= 0 && static_cast<std::size_t>(index) < _displays.size()) {
        _displays[static_cast<std::size_t>(index)]->send(models::Json{
            {"type", "metrics"}, {"data", {{"rtt_ms", rttMs}, {"clock_offset_ms", clockOffsetMs}}}});
    }
}

// Reads every message the display has kept, so names come in order of arrival and repeats stay. A
// message without data or without a name adds an empty string instead of failing.
QStringList ShowFixture::identifiedNames(int index) const {
    QStringList names;
    if (index >= 0 && static_cast<std::size_t>(index) < _displays.size()) {
        for (const models::Json &message : _displays[static_cast<std::size_t>(index)]->messages()) {
            if (message.value("type", "") == "identify") {
                names << QString::fromStdString(
                    message.value("data", models::Json::object()).value("name", ""));
            }
        }
    }
    return names;
}

// Later messages overwrite earlier ones, so the last role stands. The result is the JSON text of
// its data, and is empty when no role message came.
QString ShowFixture::lastRole(int index) const {
    QString role;
    if (index >= 0 && static_cast<std::size_t>(index) < _displays.size()) {
        for (const models::Json &message : _displays[static_cast<std::size_t>(index)]->messages()) {
            if (message.value("type", "") == "role") {
                role = QString::fromStdString(models::dumpCompact(message.value("data", models::Json())));
            }
        }
    }
    return role;
}

QString ShowFixture::clipboardText() {
    return QGuiApplication::clipboard()->text();
}

void ShowFixture::setClipboardText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

// What the ingestor is doing now, as opposed to timecodeSettings(), which reads what the settings
// keep.
QVariantMap ShowFixture::timecodeIngestor() const {
    const services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    return {{QStringLiteral("listening"), ingestor.isListening()},
            {QStringLiteral("artNet"), ingestor.artNetEnabled()},
            {QStringLiteral("proDjLink"), ingestor.proDjLinkEnabled()},
            {QStringLiteral("rtpMidi"), ingestor.rtpMidiEnabled()},
            {QStringLiteral("networkInterface"), ingestor.networkInterface()}};
}

// An empty address is stored as no address, so that it reads as unset and not as a choice of "".
void ShowFixture::setTimecodeInterfaceSetting(const QString &address) {
    _container.appSettingsProvider().setTimecodeNetworkInterface(
        address.isEmpty() ? std::nullopt : std::optional<std::string>(address.toStdString()));
}

QString ShowFixture::timecodeInterfaceSetting() const {
    const auto &address = _container.appSettingsProvider().state().timecode.networkInterface;
    return address ? QString::fromStdString(*address) : QString();
}

// An unset interface reads "any" here, but empty in timecodeInterfaceSetting().
QVariantMap ShowFixture::timecodeSettings() const {
    const models::TimeCodeSettings &kept = _container.appSettingsProvider().state().timecode;
    QStringList protocols;
    for (const models::TimeCodeType type : models::enabledProtocols(kept)) {
        protocols << QString::fromUtf8(models::protocolName(type).data());
    }
    return {{QStringLiteral("listening"), kept.listening},
            {QStringLiteral("interface"), QString::fromStdString(kept.networkInterface.value_or("any"))},
            {QStringLiteral("protocols"), protocols}};
}

bool ShowFixture::timecodeListeningSetting() const {
    return _container.appSettingsProvider().state().timecode.listening;
}

QString ShowFixture::showTimecode() const {
    const auto &timecode = _container.roomStateProvider().state()->timecode;
    return timecode ? QString::fromStdString(timecode->tc) : QString();
}

// Tries to bind the port and lets it go on return. The exclusive mode matters: a shared bind could
// succeed beside a socket that is already there.
bool ShowFixture::udpPortIsFree(int port) {
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port), QAbstractSocket::DontShareAddress);
}

void ShowFixture::sendArtNetTimecode(int hours, int minutes, int seconds, int frames, int type) {
    // The length of 8 takes in the closing zero byte after the seven letters.
    QByteArray datagram("Art-Net", 8);
    datagram += QByteArray::fromHex("0097000e0000");
    // Smallest unit first: 01:02:03:04 is sent as 4, 3, 2, 1 and then the type. With the 14 bytes
    // before them the datagram has 19.
    for (int byte : {frames, seconds, minutes, hours, type}) {
        datagram.append(static_cast<char>(byte));
    }
    QUdpSocket sender;
    // Sent to this machine with no wait for its arrival, so a test has to poll for the effect.
    sender.writeDatagram(datagram, QHostAddress::LocalHost, 6454);
}

// Feeds generated LTC straight to the input's consumer, with no audio device and no real-time
// pacing: the whole stretch is consumed before this returns.
void ShowFixture::playLtc(double fps, int from, double seconds) {
    LtcAudio audio(fps);
    // The start is given in seconds past hour 1: 125 becomes 2 minutes and 5 seconds. It should
    // stay between 0 and 3599 to keep the minutes below 60. The frame count is cut to a whole
    // number: 2 seconds at 29.97 are 59.94, so 59 frames.
    audio.at({1, unsigned(from / 60), unsigned(from % 60), 0}).frames(int(fps * seconds));
    std::vector<float> samples = audio.samples;
    for (float &sample : samples) {
        sample *= 0.25f;
    }
    const std::span<const float> all(samples);
    // A twenty-fifth of a second for each block, so the signal arrives in pieces as captured audio
    // would.
    const std::size_t block = services::LtcAudioInput::sampleRate / 25;
    for (std::size_t at = 0; at < all.size(); at += block) {
        // The last block may be shorter, and a subspan must not reach past the end.
        _container.timeCodeIngestorProvider().ltcInput().consume(
            all.subspan(at, std::min(block, all.size() - at)));
    }
}

QVariantMap ShowFixture::customization() const {
    const models::ViewerCustomization &look = _container.roomStateProvider().state()->customization;
    return {{QStringLiteral("logoUrl"), QString::fromStdString(look.logoUrl.value_or(""))},
            {QStringLiteral("backgroundUrl"), QString::fromStdString(look.backgroundUrl.value_or(""))},
            {QStringLiteral("logoScale"), look.logoScale},
            {QStringLiteral("logoPosition"), QString::fromStdString(look.logoPosition)},
            {QStringLiteral("showCurrentTime"), look.showCurrentTime},
            {QStringLiteral("showTimecode"), look.showTimecode}};
}

// Starts from the current look, so that fields other than these three keep their values.
void ShowFixture::setLogo(const QString &url, double scale, const QString &position) {
    auto &engine = _container.roomStateProvider();
    engine.updateCustomization(engine.state()->customization.copyWith(
        {.logoPosition = position.toStdString(), .logoScale = scale, .logoUrl = url.toStdString()}));
}

void ShowFixture::startServer() {
    (void)_container.serverProvider().start();
}

QString ShowFixture::timerId(int index) const {
    const models::Chronel *timer = timerAt(*_container.roomStateProvider().state(), index);
    return timer != nullptr ? QString::fromStdString(timer->id) : QString();
}

QString ShowFixture::timerTitle(int index) const {
    const models::Chronel *timer = timerAt(*_container.roomStateProvider().state(), index);
    return timer != nullptr ? QString::fromStdString(timer->title) : QString();
}

QString ShowFixture::timerSpeaker(int index) const {
    const models::Chronel *timer = timerAt(*_container.roomStateProvider().state(), index);
    return timer != nullptr ? QString::fromStdString(timer->speaker) : QString();
}

// -1 stands for no such timer, which keeps it apart from a duration of zero.
qint64 ShowFixture::timerDurationMs(int index) const {
    const models::Chronel *timer = timerAt(*_container.roomStateProvider().state(), index);
    return timer != nullptr ? timer->durationMs : -1;
}

// While the transport runs, the figure is worked out from the container's clock at the moment of
// the call. Otherwise the stored one holds.
qint64 ShowFixture::remainingMs() const {
    const auto &state = *_container.roomStateProvider().state();
    return state.transport.running ? state.transport.liveRemainingMs(_container.clock().nowMs())
                                   : state.transport.remainingMs;
}

// Even an empty path counts as a chosen file. Cancelling has its own method, which passes no path.
void ShowFixture::answerNextFileDialog(const QString &path) {
    _fileChooser->answerNext(path);
}

void ShowFixture::cancelNextFileDialog() {
    _fileChooser->answerNext(std::nullopt);
}

bool ShowFixture::fileDialogOpen() const {
    return _fileChooser->dialogOpen();
}

QString ShowFixture::lastFileDialog() const {
    return _fileChooser->lastDialog();
}

// Only open dialogs set this folder. A save dialog leaves it alone, and so does reset(), so read
// it after an open dialog.
QString ShowFixture::lastFileDialogFolder() const {
    return _fileChooser->lastStartFolder() == services::FileChooser::StartFolder::pictures
               ? QStringLiteral("pictures")
               : QStringLiteral("documents");
}

// Only builds the path: no file is made.
QString ShowFixture::scratchPath(const QString &name) const {
    return _scratch.filePath(name);
}

bool ShowFixture::writeTextFile(const QString &path, const QString &text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Lengths are compared in bytes, since an accented letter takes more than one in UTF-8 and the
    // text's own length would be too small. An existing file is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString ShowFixture::screenshotPath(const QString &name) {
    // The current folder serves only when the variable is not set.
    const QString folder = qEnvironmentVariable("CHRONEL_SCREENSHOT_DIR", QStringLiteral("."));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

int ShowFixture::timerCount() const {
    return static_cast<int>(_container.roomStateProvider().state()->timers->size());
}

QString ShowFixture::currentId() const {
    const auto &id = _container.roomStateProvider().state()->currentId;
    return id ? QString::fromStdString(*id) : QString();
}

bool ShowFixture::running() const {
    return _container.roomStateProvider().state()->transport.running;
}

bool ShowFixture::messageVisible() const {
    return _container.roomStateProvider().state()->message.visible;
}

QString ShowFixture::messageText() const {
    return QString::fromStdString(_container.roomStateProvider().state()->message.text);
}

QString ShowFixture::messageColor() const {
    return QString::fromStdString(
        std::string(models::messageColorName(_container.roomStateProvider().state()->message.color)));
}

bool ShowFixture::autoAdvance() const {
    return _container.roomStateProvider().state()->autoAdvance;
}

bool ShowFixture::blackout() const {
    return _container.roomStateProvider().state()->blackout;
}

void ShowFixture::setOvertime(bool value) {
    _container.roomStateProvider().setOvertime(value);
}

void ShowFixture::setPlannedStart(const QString &text) {
    _container.roomStateProvider().setPlannedStart(models::parseTimeOfDay(text.toStdString()));
}

QString ShowFixture::plannedStart() const {
    const std::optional<int> minutes = _container.roomStateProvider().state()->plannedStartMinutes;
    // Tests whether a value is there, not the number, so that a start at minute 0 is still shown.
    return minutes ? QString::fromStdString(models::formatTimeOfDay(*minutes)) : QString();
}

bool ShowFixture::overtime() const {
    return _container.roomStateProvider().state()->overtime;
}

bool ShowFixture::serverRunning() const {
    return _container.serverProvider().state().isRunning();
}

int ShowFixture::serverPort() const {
    return _container.serverProvider().state().port();
}

} // namespace chronel::tests

namespace chronel::tests {

namespace {

// Walks the accessible tree depth first and collects the names of list items in child order. A
// list item ends its branch, so rows nested inside a row are not listed. The starting node's own
// role is not looked at, and the depth limit bounds the recursion.
void collectRows(QAccessibleInterface *node, QStringList &names, int depth) {
    if (node == nullptr || depth > 20) {
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (child == nullptr) {
            continue;
        }
        if (child->role() == QAccessible::ListItem) {
            names << child->text(QAccessible::Name);
        } else {
            collectRows(child, names, depth + 1);
        }
    }
}

} // namespace

bool ShowFixture::doAccessibleAction(QObject *item, const QString &action) {
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface *actions = node != nullptr ? node->actionInterface() : nullptr;
    // Asked beforehand because doAction returns nothing: an unknown name would otherwise pass
    // unnoticed. The name has to match exactly.
    if (actions == nullptr || !actions->actionNames().contains(action)) {
        return false;
    }
    actions->doAction(action);
    return true;
}

// An item with no accessible interface gives an empty list, as collectRows stops at a null node.
QStringList ShowFixture::accessibleRowNames(QObject *item) {
    QStringList names;
    collectRows(QAccessible::queryAccessibleInterface(item), names, 0);
    return names;
}

} // namespace chronel::tests
