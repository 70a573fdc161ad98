/*
 * Drives the timecode panel as an operator would and checks what comes out on the other side: the
 * kept settings, the ingestor's listeners and, where the engine is made, the show. Commands go
 * from the panel to the settings and the ingestor; signals come back from the ingestor to the
 * panel and the engine. Most signals are emitted by hand on the ingestor, and audio is fed
 * straight into its LTC input, while one test sends real UDP on loopback. Each test starts from
 * cleared settings and a new fixture, makes its own panel when it needs one, and loses the panel
 * before the fixture.
 */
#include "ltc_audio.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/timecode_provider.h"
#include "services/settings/settings_store.h"
#include "services/timecode/timecode_ingestor.h"
#include "udp_ports.h"
#include "ui/configuration/timecode/timecode_controls_view_model.h"
#include "view_model_fixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

using chronel::LogCapture;
using chronel::models::FrameRate;
using chronel::models::TimeCodeSignal;
using chronel::models::TimeCodeType;
using chronel::services::InterfaceAddresses;
using chronel::services::InterfaceEnumeration;
using chronel::services::InterfaceEnumerator;
using chronel::services::TimeCodeIngestor;
using chronel::tests::ViewModelFixture;
using chronel::ui::TimeCodeControlsViewModel;

// The data tables below store these enums as QVariant, which needs them declared as metatypes. The
// macro has to stand outside any namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(TimeCodeType)
Q_DECLARE_METATYPE(FrameRate)

namespace {

// Used to write a choice straight into the store before a panel exists. It has to match the key
// the settings are read under, or the rows with a stored address would behave as if nothing were
// stored.
const QString timecodeInterfaceKey = QStringLiteral("timecode_network_interface");

// A machine with the given interfaces, one address each: {name, address, name, address, ...}.
InterfaceEnumerator machine(const QStringList &namesAndAddresses) {
    // The list is captured by value because the returned function is called later, when the
    // caller's list may be gone.
    return [namesAndAddresses] {
        InterfaceEnumeration found;
        // Steps over pairs; the i + 1 test leaves out a last name without an address, so three
        // strings give one interface and an empty list gives none.
        for (qsizetype i = 0; i + 1 < namesAndAddresses.size(); i += 2) {
            found.interfaces.push_back(InterfaceAddresses{
                .name = namesAndAddresses[i], .addresses = {QHostAddress(namesAndAddresses[i + 1])}});
        }
        return found;
    };
}

// A complete Art-Net signal in which only the time of reception varies, in milliseconds since 1970
// UTC. Tests that need another type, rate or timecode overwrite those fields afterwards.
TimeCodeSignal signalAt(std::int64_t timestamp) {
    return {.type = TimeCodeType::artnet,
            .tc = "01:02:03:04",
            .fps = FrameRate::fps25,
            .drop = false,
            .source = "UDP 6454 (127.0.0.1)",
            .timestamp = timestamp};
}

} // namespace

class TimeCodeControlsViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<TimeCodeControlsViewModel> _panel;

    // The panel is never handed this ingestor: both sides reach it through the container, which is
    // why a signal emitted here in a test shows up on the panel.
    TimeCodeIngestor &ingestor() {
        return chronel::providers::Container::instance()->timeCodeIngestorProvider();
    }
    chronel::providers::AppSettingsNotifier &settings() {
        return chronel::providers::Container::instance()->appSettingsProvider();
    }
    // The engine made and following the ingestor, as in the program.
    void makeEngine() {
        // The capture has to exist before the engine is made, or the subscription line could be
        // logged unseen. QTRY_VERIFY keeps the event loop running while it waits, so a
        // subscription completed from a queued event still counts. Tests that read the timecode
        // from the show call this before sending signals.
        LogCapture log;
        _fixture->engine();
        QTRY_VERIFY(log.contains("RoomStateProvider: Abonnement au stream créé avec succès"));
    }
    // Replaces the machine's real interfaces and audio inputs with given lists, so that results
    // don't depend on where the test runs. Audio inputs are none by default.
    void makePanel(const QStringList &interfaces,
                   std::vector<chronel::services::LtcAudioInput::Device> audioInputs = {}) {
        _panel = std::make_unique<TimeCodeControlsViewModel>(machine(interfaces), nullptr,
                                                             [audioInputs] { return audioInputs; });
    }

private slots:
    void initTestCase() {
        // A zone an hour east of UTC without summer time, so the local time is plainly converted.
        qputenv("TZ", "CET-1");
        // Makes the C library take up the new value. A POSIX zone counts its offset westward, so
        // "CET-1" means UTC+1: 22:13:20 UTC is shown as 23:13:20.
        tzset();
    }

    void init() {
        // QSettings outlives the process, so choices from an earlier test, data row or run would
        // otherwise become this one's starting values. Cleared before the fixture is built, so
        // that nothing made with it can read them.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
        _fixture = std::make_unique<ViewModelFixture>();
    }

    void cleanup() {
        // The panel reacts to objects that live behind the fixture, so it has to go first. The
        // members are declared in the matching order, the panel last.
        _panel.reset();
        _fixture.reset();
    }

    void protocolChoices_data() {
        QTest::addColumn<bool>("artNet");
        QTest::addColumn<bool>("proDjLink");
        QTest::addColumn<bool>("rtpMidi");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QStringList>("activeLines");

        const QString artNet = QStringLiteral("• Art-Net TimeCode (UDP 6454)");
        const QString proDjLink = QStringLiteral("• Pro DJ Link (UDP 50001)");
        const QString rtpMidi = QStringLiteral("• RTP-MIDI (UDP 5004)");
        // French keeps the singular for 0 and 1 and takes the plural from 2, which is why both
        // forms are in the table. The active lines follow a fixed order: Art-Net, Pro DJ Link,
        // RTP-MIDI.
        QTest::newRow("none") << false << false << false << "0 protocole sélectionné" << QStringList();
        QTest::newRow("Art-Net only")
            << true << false << false << "1 protocole sélectionné" << QStringList{artNet};
        QTest::newRow("RTP-MIDI only")
            << false << false << true << "1 protocole sélectionné" << QStringList{rtpMidi};
        QTest::newRow("two") << true << false << true << "2 protocoles sélectionnés"
                             << QStringList{artNet, rtpMidi};
        QTest::newRow("all three") << true << true << true << "3 protocoles sélectionnés"
                                   << QStringList{artNet, proDjLink, rtpMidi};
    }

    void protocolChoices() {
        QFETCH(bool, artNet);
        QFETCH(bool, proDjLink);
        QFETCH(bool, rtpMidi);
        QFETCH(QString, countText);
        QFETCH(QStringList, activeLines);
        makePanel({});
        // The one protocol selected on a new panel is Art-Net. Tests that want no network socket
        // therefore switch it off before they start listening.
        QCOMPARE(_panel->protocolCountText(), QStringLiteral("1 protocole sélectionné"));
        LogCapture log;

        _panel->setArtNet(artNet);
        _panel->setProDjLink(proDjLink);
        _panel->setRtpMidi(rtpMidi);

        QCOMPARE(_panel->protocolCountText(), countText);
        const auto text = [](bool on) { return on ? std::string("true") : std::string("false"); };
        // In the "Art-Net only" row each switch is set to the value it already has, so there may
        // be no line at all. Otherwise the last line is the one to compare: earlier ones can be
        // written while the switches are still half set, as in the "two" row before RTP-MIDI goes
        // on.
        if (!log.lines().empty()) {
            QCOMPARE(log.lines().back(), "Sauvegarde des paramètres TimeCode: Art-Net=" + text(artNet) +
                                             ", Pro DJ Link=" + text(proDjLink) +
                                             ", RTP-MIDI=" + text(rtpMidi));
        }
        // Kept at once, and what a start then runs.
        const chronel::models::TimeCodeSettings &kept = settings().state().timecode;
        QCOMPARE(kept.artNet, artNet);
        QCOMPARE(kept.proDjLink, proDjLink);
        QCOMPARE(kept.rtpMidi, rtpMidi);
        // The active lines are read between the two toggles, while the listeners run; the second
        // toggle stops them before the next row.
        _panel->toggleListening();
        QCOMPARE(_panel->activeProtocolLines(), activeLines);
        _panel->toggleListening();
    }

    void signalLines_data() {
        QTest::addColumn<TimeCodeType>("type");
        QTest::addColumn<FrameRate>("fps");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<qint64>("timestamp");
        QTest::addColumn<QStringList>("lines");

        // The operator's words, never the enums' names.
        const QString tc = QStringLiteral("Timecode: 01:02:03:04");
        const QString source = QStringLiteral("Source: UDP 6454 (127.0.0.1)");
        // 1'700'000'000'123 is 14 November 2023, 22:13:20.123 UTC; the test zone adds an hour, and
        // the milliseconds are kept.
        QTest::newRow("Art-Net at 25")
            << TimeCodeType::artnet << FrameRate::fps25 << false << qint64(1'700'000'000'123)
            << QStringList{"Protocole: Art-Net", tc,     "Cadence: 25 i/s",
                           "Drop frame: non",    source, "Reçu le: 14/11/2023 23:13:20.123"};
        QTest::newRow("Pro DJ Link, drop frame")
            << TimeCodeType::proDjLink << FrameRate::fps2997 << true << qint64(1'700'000'000'000)
            << QStringList{"Protocole: Pro DJ Link", tc,     "Cadence: 29,97 i/s",
                           "Drop frame: oui",        source, "Reçu le: 14/11/2023 23:13:20.000"};
        // One millisecond before midnight UTC on 31 December 2023. The added hour moves the day,
        // the month and the year, so a date taken from UTC beside a local time would fail here.
        QTest::newRow("RTP-MIDI across midnight")
            << TimeCodeType::rtpMidi << FrameRate::fps24 << false << qint64(1'704'067'199'999)
            << QStringList{"Protocole: RTP-MIDI", tc,     "Cadence: 24 i/s",
                           "Drop frame: non",     source, "Reçu le: 01/01/2024 00:59:59.999"};
        QTest::newRow("LTC at 30")
            << TimeCodeType::ltc << FrameRate::fps30 << false << qint64(1'700'000'000'000)
            << QStringList{"Protocole: LTC (audio)", tc,     "Cadence: 30 i/s",
                           "Drop frame: non",        source, "Reçu le: 14/11/2023 23:13:20.000"};
    }

    void signalLines() {
        QFETCH(TimeCodeType, type);
        QFETCH(FrameRate, fps);
        QFETCH(bool, drop);
        QFETCH(qint64, timestamp);
        QFETCH(QStringList, lines);
        TimeCodeSignal signal = signalAt(timestamp);
        signal.type = type;
        signal.fps = fps;
        signal.drop = drop;
        // This form is static and takes the signal, so the wording is checked without a panel; the
        // form without arguments, used further down, gives the panel's current signal.
        QCOMPARE(TimeCodeControlsViewModel::signalLines(signal), lines);
    }

    // Which address the drop-down shows and the next start binds to.
    void sourceLines_data() {
        QTest::addColumn<int>("inUse"); // -1: none
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none") << -1 << QList<int>{}
                              << QStringList{"Source utilisée: aucune", "Sources présentes: aucune"};
        // Sources are held as int because -1 has to stand for no source, which the enum has no
        // value for.
        QTest::newRow("two present") << int(TimeCodeType::artnet)
                                     << QList<int>{int(TimeCodeType::artnet), int(TimeCodeType::rtpMidi)}
                                     << QStringList{"Source utilisée: Art-Net",
                                                    "Sources présentes: Art-Net, RTP-MIDI"};
        QTest::newRow("a player's position")
            << int(TimeCodeType::proDjLink) << QList<int>{int(TimeCodeType::proDjLink)}
            << QStringList{"Source utilisée: Pro DJ Link (position du lecteur 3)",
                           "Sources présentes: Pro DJ Link (position du lecteur 3)"};
    }
    void sourceLines() {
        QFETCH(int, inUse);
        QFETCH(QList<int>, present);
        QFETCH(QStringList, lines);
        std::vector<TimeCodeType> types;
        for (const int type : present) {
            types.push_back(TimeCodeType(type));
        }
        // The 3 is the player number given for every row. It appears in the text only beside Pro
        // DJ Link, as "position du lecteur 3"; the Art-Net and RTP-MIDI row must not mention it.
        const auto used = inUse < 0 ? std::nullopt : std::optional(TimeCodeType(inUse));
        QCOMPARE(TimeCodeControlsViewModel::sourceLines(used, types, 3), lines);
    }

    // The operator's order reaches the ingestor at once; the ends of the list stay put.
    void raisingASource() {
        makePanel({});
        QCOMPARE(_panel->priorityLines(), (QStringList{"1. LTC (audio)", "2. Art-Net", "3. RTP-MIDI",
                                                       "4. Pro DJ Link (position du lecteur 1)"}));
        QSignalSpy changed(_panel.get(), &TimeCodeControlsViewModel::priorityLinesChanged);
        // Indexes count from 0, so 2 is RTP-MIDI, shown as "3."; it changes places with Art-Net
        // above it, while LTC and Pro DJ Link keep theirs.
        _panel->raiseSource(2);
        QCOMPARE(ingestor().sourcePriority(), (std::vector{TimeCodeType::ltc, TimeCodeType::rtpMidi,
                                                           TimeCodeType::artnet, TimeCodeType::proDjLink}));
        QCOMPARE(_panel->priorityLines().at(1), QStringLiteral("2. RTP-MIDI"));
        QCOMPARE(changed.count(), 1);
        // 0 is already at the top, 4 is one past the last index, 3, and -1 lies before the list.
        // None of them may announce a change, so the count stays at 1.
        for (const int index : {0, 4, -1}) {
            _panel->raiseSource(index);
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(_panel->sourceLines(),
                 (QStringList{"Source utilisée: aucune", "Sources présentes: aucune"}));
    }

    void djLinkPlayerAndRate() {
        makePanel({});
        QCOMPARE(_panel->djLinkPlayer(), 1);
        QCOMPARE(_panel->djLinkRateChoices(), (QStringList{"24 i/s", "25 i/s", "29,97 i/s", "30 i/s"}));
        // Index 1 is 25 i/s, the rate used until another is chosen.
        QCOMPARE(_panel->djLinkRateIndex(), 1);
        QSignalSpy player(_panel.get(), &TimeCodeControlsViewModel::djLinkPlayerChanged);
        _panel->chooseDjLinkPlayer(4);
        _panel->chooseDjLinkRate(3);
        // Values outside the range are refused, not moved to the nearest allowed one: after 0 and
        // 7 the player is still 4. In the same way rates -1 and 4, just beside the indexes 0 to 3,
        // leave 30 i/s in place.
        for (const int outside : {0, 7}) {
            _panel->chooseDjLinkPlayer(outside);
        }
        for (const int outside : {-1, 4}) {
            _panel->chooseDjLinkRate(outside);
        }
        QCOMPARE(ingestor().proDjLinkChoice().player, 4);
        QCOMPARE(ingestor().proDjLinkChoice().rate, FrameRate::fps30);
        // Kept with the other timecode settings, for the next launch.
        QCOMPARE(settings().state().timecode.proDjLinkPlayer, 4);
        QCOMPARE(settings().state().timecode.proDjLinkRate, FrameRate::fps30);
        QCOMPARE(_panel->djLinkRateIndex(), 3);
        // Only the accepted player is announced; the two refused ones stay silent.
        QCOMPARE(player.count(), 1);
        QCOMPARE(_panel->priorityLines().last(), QStringLiteral("4. Pro DJ Link (position du lecteur 4)"));
    }

    void interfaceChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("interfaceText");

        // The list starts with every interface, then the machine's by name.
        const QStringList two{"wlan0", "10.0.0.5", "eth0", "192.168.1.10"};
        QTest::newRow("nothing stored: every interface") << "" << two << "any" << 0 << "Toutes les interfaces"
                                                         << "Toutes";
        // wlan0 is given first but sits at index 2: 0 is every interface, then come eth0 at 1 and
        // wlan0 at 2, sorted by name.
        QTest::newRow("the stored one wins") << "10.0.0.5" << two << "10.0.0.5" << 2 << "wlan0 (10.0.0.5)"
                                             << "10.0.0.5";
        // An address that is no longer present has no place in the list, hence -1, but it is
        // neither dropped nor replaced: it's still shown and still passed to the ingestor.
        QTest::newRow("stored, no longer present")
            << "172.16.0.9" << two << "172.16.0.9" << -1 << "172.16.0.9"
            << "172.16.0.9";
        QTest::newRow("no interface, none stored")
            << "" << QStringList() << "any" << 0 << "Toutes les interfaces"
            << "Toutes";
    }

    void interfaceChoice() {
        QFETCH(QString, stored);
        QFETCH(QStringList, interfaces);
        QFETCH(QString, bound);
        QFETCH(int, index);
        QFETCH(QString, shown);
        QFETCH(QString, interfaceText);
        // Written to the store before the panel is made, as an earlier run would have left it. An
        // empty column writes nothing, so the setting is absent rather than an empty string.
        if (!stored.isEmpty()) {
            chronel::services::SettingsStore().writeText(timecodeInterfaceKey, stored.toStdString());
        }
        makePanel(interfaces);
        // Two strings make one interface and the list has one more entry for all of them: four
        // strings give 4 / 2 + 1 = 3, an empty list gives 1.
        QCOMPARE(_panel->interfaces().size(), interfaces.size() / 2 + 1);
        QCOMPARE(_panel->interfaces().front().toMap().value("address"), QVariant("any"));
        QCOMPARE(_panel->interfaceIndex(), index);
        QCOMPARE(_panel->interfaceDisplayText(), shown);
        QCOMPARE(_panel->interfaceText(), interfaceText);
        QVERIFY(_panel->diagnosticLines().contains("• Interface: " + interfaceText));
        QCOMPARE(_panel->interfaceLine(), "Interface: " + interfaceText);

        // No protocol, so nothing is bound on this machine; the choice is what counts.
        _panel->setArtNet(false);
        _panel->toggleListening();
        QCOMPARE(ingestor().networkInterface(), bound);
        // "any" is the ingestor's word for every interface. In the settings the same choice is the
        // absence of a value, so starting to listen must not write "any" there.
        QCOMPARE(settings().state().timecode.networkInterface,
                 stored.isEmpty() ? std::nullopt : std::optional<std::string>(stored.toStdString()));
        ingestor().stopListening();
    }

    void choosingAnInterfaceStoresItForTheNextStart() {
        makePanel({"wlan0", "10.0.0.5", "eth0", "192.168.1.10"});
        _panel->setArtNet(false);
        _panel->toggleListening();
        // Made after the start, so that it counts only what the choice of an interface announces.
        QSignalSpy shown(_panel.get(), &TimeCodeControlsViewModel::interfaceIndexChanged);

        _panel->chooseInterface(QStringLiteral("10.0.0.5"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(_panel->interfaceIndex(), 2);
        QCOMPARE(settings().state().timecode.networkInterface, std::optional<std::string>("10.0.0.5"));
        // The running listeners start anew on it.
        QVERIFY(ingestor().isListening());
        QCOMPARE(ingestor().networkInterface(), QStringLiteral("10.0.0.5"));

        // Going back to every interface removes the kept address instead of storing "any", and it
        // reaches the running ingestor without another toggle.
        _panel->chooseInterface(QStringLiteral("any"));
        QCOMPARE(_panel->interfaceIndex(), 0);
        QVERIFY(!settings().state().timecode.networkInterface);
        QCOMPARE(ingestor().networkInterface(), QStringLiteral("any"));
        _panel->toggleListening();
    }

    void startShowSignalsAndStop() {
        makeEngine();
        makePanel({});
        _panel->setArtNet(false);
        QVERIFY(!_panel->listening());
        QCOMPARE(_panel->buttonText(), QStringLiteral("Démarrer l'écoute"));
        QSignalSpy listeningChanged(_panel.get(), &TimeCodeControlsViewModel::listeningChanged);

        _panel->toggleListening();
        QVERIFY(_panel->listening());
        QVERIFY(ingestor().isListening());
        // Listening is a state of its own and not a count of open sockets: with no protocol chosen
        // it's on although nothing is bound.
        QCOMPARE(ingestor().boundSocketCount(), 0);
        QVERIFY(settings().state().timecode.listening);
        QCOMPARE(listeningChanged.count(), 1);
        QCOMPARE(_panel->buttonText(), QStringLiteral("Arrêter l'écoute"));
        QCOMPARE(_panel->buttonIcon(), QStringLiteral("stop"));
        QVERIFY(_panel->activeProtocolLines().isEmpty()); // "Aucun protocole activé"
        QVERIFY(!_panel->hasSignal());

        // Emitted as if a listener had just decoded it. Panel and show are checked on the very
        // next lines, without running the event loop, so both have to react within the emit.
        emit ingestor().timeCodeStream(signalAt(1'700'000'000'123));
        QVERIFY(_panel->hasSignal());
        QCOMPARE(_panel->signalLines().at(1), QStringLiteral("Timecode: 01:02:03:04"));
        QCOMPARE(_fixture->state().timecode->tc, std::string("01:02:03:04"));

        _panel->toggleListening();
        QVERIFY(!_panel->listening());
        QVERIFY(!ingestor().isListening());
        QVERIFY(!_panel->hasSignal());
        QVERIFY(!settings().state().timecode.listening);
        // The show keeps the last timecode it received.
        QCOMPARE(_fixture->state().timecode->tc, std::string("01:02:03:04"));
    }

    // A signal that stops stays on show, marked lost, until the next one takes over.
    void lostSignalAndTheNextOne() {
        makePanel({});
        _panel->setArtNet(false);
        _panel->toggleListening();
        emit ingestor().timeCodeStream(signalAt(1'700'000'000'123));
        QSignalSpy changed(_panel.get(), &TimeCodeControlsViewModel::signalLostChanged);
        emit ingestor().signalLost();
        QVERIFY(_panel->signalLost());
        QVERIFY(_panel->hasSignal());
        QCOMPARE(changed.count(), 1);
        // A second loss without a new signal in between is no change, so nothing more is
        // announced.
        emit ingestor().signalLost();
        QCOMPARE(changed.count(), 1);

        emit ingestor().timeCodeStream(signalAt(1'700'000'000'456));
        QVERIFY(!_panel->signalLost());
        // Stopping while the signal is lost has to clear both the signal and the mark; otherwise
        // the next start would open with an old loss on show.
        emit ingestor().signalLost();
        _panel->toggleListening();
        QVERIFY(!_panel->hasSignal());
        QVERIFY(!_panel->signalLost());
    }

    void sessionLineWhileListeningForRtpMidi() {
        makePanel({});
        _panel->setArtNet(false);
        QVERIFY(!_panel->showsSession());
        _panel->setRtpMidi(true);
        QVERIFY(!_panel->showsSession()); // not listening
        // Made after the RTP-MIDI switch is on, so it counts what starting announces. The session
        // line needs both conditions, the protocol chosen and listening on; the check asks for at
        // least one notification and leaves their exact number open.
        QSignalSpy changed(_panel.get(), &TimeCodeControlsViewModel::showsSessionChanged);
        _panel->toggleListening();
        QVERIFY(_panel->showsSession());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(_panel->sessionLine(), QStringLiteral("Session MIDI réseau: en attente d'une invitation"));
        _panel->toggleListening();
        QVERIFY(!_panel->showsSession());
    }

    void ltcInputAndChannel() {
        int asked = 0;
        _panel = std::make_unique<TimeCodeControlsViewModel>(machine({}), nullptr, [&asked] {
            ++asked;
            return std::vector<chronel::services::LtcAudioInput::Device>{{"card", "Carte son", 2},
                                                                         {"usb", "Micro USB", 1}};
        });
        QCOMPARE(asked, 0); // not before LTC is wanted
        QCOMPARE(_panel->audioInputText(), QStringLiteral("Aucune entrée audio"));
        // On, off and on again: the inputs are asked for at the first switch-on and the list is
        // then kept, so the counter stops at 1.
        _panel->setLtc(true);
        _panel->setLtc(false);
        _panel->setLtc(true);
        QCOMPARE(asked, 1);
        // Art-Net, on from the start, and LTC.
        QCOMPARE(_panel->protocolCountText(), QStringLiteral("2 protocoles sélectionnés"));
        QCOMPARE(_panel->audioInputs().size(), 2);
        QCOMPARE(_panel->audioInputText(), QStringLiteral("Carte son"));
        // The choices come from the last number of the chosen device: 2 for "Carte son" gives two
        // channels.
        QCOMPARE(_panel->channelChoices(), (QStringList{"Canal 1", "Canal 2"}));
        _panel->chooseChannel(1);
        QCOMPARE(_panel->channelIndex(), 1);
        _panel->chooseChannel(2); // no such channel
        QCOMPARE(_panel->channelIndex(), 1);
        // Channel index 1 does not exist on an input with a single channel, so changing the input
        // has to bring the index back to 0.
        _panel->chooseAudioInput(1);
        QCOMPARE(_panel->audioInputText(), QStringLiteral("Micro USB"));
        QCOMPARE(_panel->channelIndex(), 0); // the USB input has one channel
        _panel->chooseAudioInput(0);
        _panel->chooseChannel(1);

        _panel->setArtNet(false);
        // LTC is switched on at this point, but its rate and level are shown only while listening.
        QVERIFY(!_panel->showsLtc());
        _panel->toggleListening();
        QVERIFY(ingestor().ltcEnabled());
        QVERIFY(_panel->showsLtc());
        QCOMPARE(_panel->activeProtocolLines(), QStringList{"• LTC (entrée audio)"});
        QCOMPARE(_panel->ltcRateText(), QStringLiteral("Cadence détectée: aucune"));
        QCOMPARE(_panel->ltcLevel(), 0.0);
        QCOMPARE(_panel->ltcLevelText(), QStringLiteral("Niveau: silence"));
        _panel->toggleListening();
        QVERIFY(!_panel->showsLtc());
    }

    // The rate read from the audio and the input's level follow the audio as it comes, each
    // announced when it moves.
    void ltcRateAndLevelFollowTheAudio() {
        makePanel({});
        QSignalSpy level(_panel.get(), &TimeCodeControlsViewModel::ltcLevelChanged);
        QSignalSpy levelText(_panel.get(), &TimeCodeControlsViewModel::ltcLevelTextChanged);
        QSignalSpy rate(_panel.get(), &TimeCodeControlsViewModel::ltcRateTextChanged);
        LtcAudio audio(25);
        // Fifty frames at 25 per second, two seconds of timecode starting at 10:00:00:00, give the
        // reader enough to settle on a rate.
        audio.at({10, 0, 0, 0}).frames(50);
        std::vector<float> samples = audio.samples;
        float peak = 0;
        for (const float sample : samples) {
            peak = std::max(peak, std::abs(sample));
        }
        for (float &sample : samples) {
            // Scaling by 0.5 / peak puts the loudest sample at exactly 0.5, and 20 · log10(0.5) is
            // about -6.02, shown as -6 dBFS.
            sample *= 0.5f / peak; // −6 dBFS
        }
        const std::span<const float> all(samples);
        // The audio goes in by blocks, as from a device, and straight to the input, without
        // listening being started. The last block is cut to what is left, because a subspan must
        // not reach past the end.
        for (std::size_t at = 0; at < all.size(); at += 1920) {
            ingestor().ltcInput().consume(all.subspan(at, std::min<std::size_t>(1920, all.size() - at)));
        }
        // Lets anything the blocks have queued reach the panel before it's read.
        QCoreApplication::processEvents();
        QCOMPARE(_panel->ltcRateText(), QStringLiteral("Cadence détectée: 25 i/s"));
        QCOMPARE(rate.count(), 1);
        QCOMPARE(_panel->ltcLevelText(), QStringLiteral("Niveau: -6 dBFS"));
        // The level follows decibels, not amplitude: half the full amplitude reads about 0.9, not
        // 0.5. That fits a 60 dB scale, (60 - 6.02) / 60 = 0.8997, hence the tolerance.
        QVERIFY(std::abs(_panel->ltcLevel() - 0.9) < 0.001);
        // The many blocks at a steady level make one announcement, not one each; the silence that
        // follows makes the second.
        QCOMPARE(level.count(), 1);
        QCOMPARE(levelText.count(), 1);

        const std::vector<float> silence(4800, 0.0f);
        ingestor().ltcInput().consume(silence);
        QCOMPARE(_panel->ltcLevelText(), QStringLiteral("Niveau: silence"));
        QCOMPARE(_panel->ltcLevel(), 0.0);
        QCOMPARE(level.count(), 2);
    }

    // The rate and level show what runs: a panel made while LTC is read shows them too.
    void aPanelMadeWhileLtcIsReadShowsItsRateAndLevel() {
        ingestor().configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor().configureLtc(true, QByteArray(), 0);
        // Configured and started on the ingestor before the panel exists, so the panel gets no
        // notification of it and has to read the state when it's made.
        ingestor().startListening();
        makePanel({});
        QVERIFY(_panel->showsLtc());
        // This stops only if the new panel knows that listening is on; one that took itself for
        // stopped would start again and still show LTC.
        _panel->toggleListening();
        QVERIFY(!_panel->showsLtc());
    }

    // Leaving the configuration page and coming back makes a new panel: it shows what runs, not
    // defaults of its own, and its diagnostic names only what is open.
    void aPanelMadeWhileListeningShowsWhatRuns() {
        // Art-Net has to be switched off by name, since the fields left out keep their defaults.
        // With listening true, apply() also starts the ingestor, as the next check shows.
        chronel::models::TimeCodeSettings ltcOnly{.listening = true, .artNet = false, .ltc = true};
        chronel::providers::Container::instance()->timeCodeProvider().apply(ltcOnly);
        QVERIFY(ingestor().isListening());
        QCOMPARE(ingestor().boundSocketCount(), 0);
        makePanel({});
        QVERIFY(_panel->listening());
        QVERIFY(!_panel->artNet());
        QVERIFY(_panel->ltc());
        QCOMPARE(_panel->activeProtocolLines(), QStringList{"• LTC (entrée audio)"});
        QCOMPARE(_panel->diagnosticTitle(), QStringLiteral("Diagnostic TimeCode:"));
        // LTC comes from an audio input, so no line may name a UDP port; QVERIFY2 prints the line
        // that does.
        for (const QString &line : _panel->diagnosticLines()) {
            QVERIFY2(!line.contains("UDP"), qPrintable(line));
        }

        _panel->toggleListening();
        QVERIFY(!ingestor().isListening());
        QVERIFY(!settings().state().timecode.listening);
    }

    // Gear or software on this very machine sends to 127.0.0.1: the panel's first choice, every
    // interface, hears it although the machine has a network interface of its own.
    void everyInterfaceHearsLoopback() {
        // Another program may hold the port, which says nothing about the panel, so the test is
        // skipped instead of failed.
        if (!udpPortIsFree(6454)) {
            QSKIP("UDP port 6454 is taken on this machine");
        }
        makePanel({"eth0", "192.168.1.10"});
        QCOMPARE(_panel->interfaceDisplayText(), QStringLiteral("Toutes les interfaces"));
        _panel->toggleListening();
        QVERIFY(ingestor().isBound(chronel::models::TimeCodeType::artnet));
        // The macro evaluates its expression again on each try, so a new packet goes out every
        // time and a lost or late one does no harm. Between tries the event loop runs, which lets
        // the socket be read.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                sendToLoopback(6454, artNetTimeCode(5));
                return _panel->hasSignal();
            }(),
            5'000);
        QCOMPARE(_panel->signalLines().at(1), QStringLiteral("Timecode: 02:03:04:05"));
        _panel->toggleListening();
    }

    // A switch turned while listening is applied at once: what runs is what the switches show.
    void aSwitchWhileListeningRestartsTheListeners() {
        makePanel({});
        _panel->setArtNet(false);
        _panel->toggleListening();
        LogCapture log;
        // The switch alone has to do everything: keep the choice and have the ingestor run
        // RTP-MIDI, still listening, with no toggle in between.
        _panel->setRtpMidi(true);
        QVERIFY(log.contains(
            "Sauvegarde des paramètres TimeCode: Art-Net=false, Pro DJ Link=false, RTP-MIDI=true"));
        QVERIFY(ingestor().isListening());
        QVERIFY(ingestor().rtpMidiEnabled());
        QCOMPARE(_panel->activeProtocolLines(), QStringList{"• RTP-MIDI (UDP 5004)"});
        _panel->toggleListening();
    }

    // The engine follows the ingestor by itself: with the panel open, each value still makes one
    // change of the show, so one state message to each display.
    void eachValueChangesTheShowOnce() {
        makeEngine();
        makePanel({});
        // Made once engine and panel are set up, so their own changes are not counted.
        QSignalSpy changes(&_fixture->engine(), &chronel::providers::RoomStateNotifier::stateChanged);
        for (int frame = 0; frame < 5; ++frame) {
            // Five values 40 ms apart, the length of a frame at 25 per second, run from
            // 01:02:03:00 to 01:02:03:04. Each one differs, so each has to change the show; a
            // count above 5 would mean that a value was applied more than once.
            TimeCodeSignal signal = signalAt(1'700'000'000'000 + frame * 40);
            signal.tc = "01:02:03:0" + std::to_string(frame);
            emit ingestor().timeCodeStream(signal);
        }
        QCOMPARE(changes.count(), 5);
        QCOMPARE(_fixture->state().timecode->tc, std::string("01:02:03:04"));
    }
};

// Runs on a QCoreApplication, without a display but with the event loop the waiting checks need.
// The .moc file is included after it because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
QTEST_GUILESS_MAIN(TimeCodeControlsViewModelTest)
#include "tst_timecode_controls_view_model.moc"
