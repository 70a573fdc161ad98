/*
 * Tests the panel that sets the look of the viewer: logo, background, scale, corner and switches.
 * Most tests act on the panel and read the outcome from the room state's customization, which is
 * what the displays receive; others set the state through the engine first and check what the
 * panel shows. Outside effects are replaced: files come from a scripted chooser and addresses go
 * to a recording opener. Messages to the user are checked by text, kind and number.
 */
#include "models/log_sink.h"
#include "models/viewer_customization.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "ui/common/url_opener.h"
#include "ui/configuration/display/viewer_customization_view_model.h"
#include "property_notify_spy.h"
#include "scripted_file_chooser.h"
#include "view_model_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using chronel::LogCapture;
using chronel::models::ViewerCustomization;
using chronel::services::FileHostingService;
using chronel::tests::ScriptedFileChooser;
using chronel::tests::ViewModelFixture;
using chronel::ui::ViewerCustomizationViewModel;

namespace {

// Every address the panel asked the desktop to open, answered with a set outcome.
struct RecordingOpener {
    // Setting an opener returns the one it replaces, kept here so that the destructor can put it
    // back. The lambda holds `this`, so the object must stay where it is while installed.
    RecordingOpener() {
        _previous = chronel::ui::setUrlOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return opens;
        });
    }
    ~RecordingOpener() { chronel::ui::setUrlOpener(std::move(_previous)); }
    // A copy would leave the lambda pointing at the first object and would put the previous opener
    // back twice.
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    QStringList opened;
    // What the opener reports to the panel; set it to false to play a desktop that cannot open the
    // address.
    bool opens = true;

private:
    chronel::ui::UrlOpener _previous;
};

// A look with both images, a scale of 3 and a corner other than the default, so that a test can
// tell what was removed or reset from what was kept.
ViewerCustomization dressed() {
    return ViewerCustomization{}.copyWith({.backgroundUrl = "/hosted_images/fond.jpg",
                                           .logoPosition = "bottom-left",
                                           .logoScale = 3.0,
                                           .logoUrl = "/hosted_images/logo.png",
                                           .showCurrentTime = true,
                                           .showTimecode = true});
}

} // namespace

class ViewerCustomizationViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<ViewerCustomizationViewModel> _panel;

    const ViewerCustomization &customization() { return _fixture->state().customization; }
    // Kept out of `init` because the panel takes its scale text from the state when it is built: a
    // test that needs a stored look must set it first.
    void makePanel() { _panel = std::make_unique<ViewerCustomizationViewModel>(); }

private slots:
    void init() { _fixture = std::make_unique<ViewModelFixture>(); }

    void cleanup() {
        // The panel goes before the fixture whose state it uses.
        _panel.reset();
        _fixture.reset();
    }

    // The accepted form is a decimal number with an optional sign, point and exponent, with blanks
    // allowed around it. Anything else gives 1.0, the default scale, and not an error. Zero and
    // negative numbers pass unchanged: no range is applied here.
    void scaleFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale");
        QTest::newRow("decimal") << "2.5" << 2.5;
        QTest::newRow("integer") << "2" << 2.0;
        QTest::newRow("blanks around") << "  1.5\t" << 1.5;
        QTest::newRow("plus sign, no leading digit") << "+.5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("negative exponent") << "25E-1" << 2.5;
        QTest::newRow("zero is taken as it is") << "0" << 0.0;
        QTest::newRow("negative is taken as it is") << "-1.5" << -1.5;
        QTest::newRow("empty") << "" << 1.0;
        QTest::newRow("letters") << "abc" << 1.0;
        // The point is the decimal sign whatever the interface language: `1,5` is not read as 1.5,
        // nor cut to 1 at the comma; the whole text is refused.
        QTest::newRow("decimal comma") << "1,5" << 1.0;
        QTest::newRow("two points") << "1.2.3" << 1.0;
        QTest::newRow("point alone") << "." << 1.0;
        QTest::newRow("exponent without digits") << "1e" << 1.0;
        QTest::newRow("hexadecimal") << "0x10" << 1.0;
        QTest::newRow("blank inside") << "1 5" << 1.0;
        // Words that common number parsers accept are refused, so that no infinite or undefined
        // scale can reach the displays.
        QTest::newRow("inf") << "inf" << 1.0;
        QTest::newRow("Infinity") << "Infinity" << 1.0;
        QTest::newRow("nan") << "nan" << 1.0;
        // Well formed, but beyond the largest double, about 1.8e308, so it would become infinite.
        QTest::newRow("too large to be finite") << "1e400" << 1.0;
        QTest::newRow("too large, negative") << "-1e400" << 1.0;
    }

    void scaleFromText() {
        QFETCH(QString, text);
        QFETCH(double, scale);
        QCOMPARE(ViewerCustomizationViewModel::scaleFromText(text), scale);
    }

    // Whole numbers keep a `.0`, and others take the shortest text that reads back as the same
    // double: 0.1 stays `0.1`, but 0.1 + 0.2 needs all 17 digits.
    void textFromScale_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 1.0 << "1.0";
        QTest::newRow("decimal") << 2.5 << "2.5";
        QTest::newRow("negative whole") << -2.0 << "-2.0";
        QTest::newRow("shortest form") << 0.1 << "0.1";
        QTest::newRow("not a round decimal") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large") << 1e21 << "1e+21";
    }

    void textFromScale() {
        QFETCH(double, scale);
        QFETCH(QString, text);
        QCOMPARE(ViewerCustomizationViewModel::textFromScale(scale), text);
        // The way back must give exactly the same number, so showing a scale and reading it again
        // never shifts it.
        QCOMPARE(ViewerCustomizationViewModel::scaleFromText(text), scale);
    }

    void typedScaleReachesTheShow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::newRow("2.5") << "2.5" << 2.5;
        QTest::newRow("cleared") << "" << 1.0;
        QTest::newRow("not finite") << "1e400" << 1.0;
    }

    void typedScaleReachesTheShow() {
        QFETCH(QString, text);
        QFETCH(double, stored);
        // Starts from 4.0, so that a stored 1.0 proves the typed text was handled and not ignored.
        _fixture->engine().updateCustomization(ViewerCustomization{}.copyWith({.logoScale = 4.0}));
        makePanel();
        _panel->setScaleText(text);
        // The field keeps what was typed even when the stored scale falls back: with `1e400` it
        // still shows `1e400` while 1.0 is stored.
        QCOMPARE(_panel->scaleText(), text);
        QCOMPARE(customization().logoScale, stored);
        // The displays receive it as a plain JSON number.
        QCOMPARE(customization().toJson().at("logo_scale").get<double>(), stored);
    }

    // The first two columns are stored in the state, the other three are what the panel must show
    // for them.
    void startsFromTheStoredScaleAndCorner_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("scaleText");
        QTest::addColumn<QString>("shownPosition");
        QTest::addColumn<int>("index");
        QTest::newRow("defaults") << 1.0 << "top-left"
                                  << "1.0"
                                  << "top-left" << 0;
        QTest::newRow("stored") << 2.5 << "bottom-right"
                                << "2.5"
                                << "bottom-right" << 3;
        // The displays put a logo of an unknown corner at the top left.
        QTest::newRow("unknown corner") << 0.5 << "centre"
                                        << "0.5"
                                        << "top-left" << 0;
    }

    void startsFromTheStoredScaleAndCorner() {
        QFETCH(double, scale);
        QFETCH(QString, position);
        QFETCH(QString, scaleText);
        QFETCH(QString, shownPosition);
        QFETCH(int, index);
        // The corner is written straight to the state, past the panel's own check, which is how an
        // unknown one can be stored.
        _fixture->engine().updateCustomization(
            ViewerCustomization{}.copyWith({.logoPosition = position.toStdString(), .logoScale = scale}));
        makePanel();
        QCOMPARE(_panel->scaleText(), scaleText);
        QCOMPARE(_panel->logoPosition(), shownPosition);
        QCOMPARE(_panel->logoPositionIndex(), index);
    }

    // The order of the choices matters: the index the panel gives for a corner is its place in
    // this list.
    void positions() {
        makePanel();
        const QVariantList choices = ViewerCustomizationViewModel::positionChoices();
        QCOMPARE(choices.size(), 4);
        const QStringList labels{"Haut gauche", "Haut droite", "Bas gauche", "Bas droite"};
        const QStringList values{"top-left", "top-right", "bottom-left", "bottom-right"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(choices[i].toMap().value("label").toString(), labels[i]);
            QCOMPARE(choices[i].toMap().value("value").toString(), values[i]);
            // Each choice must show in the panel and reach the state. The loop ends on
            // `bottom-right`, which the check after it relies on.
            _panel->chooseLogoPosition(values[i]);
            QCOMPARE(_panel->logoPositionIndex(), i);
            QCOMPARE(QString::fromStdString(customization().logoPosition), values[i]);
        }
        QSignalSpy changes(&_fixture->engine(), &chronel::providers::RoomStateNotifier::stateChanged);
        // An unknown corner chosen in the panel is ignored without any state change, unlike one
        // already stored, which shows as the top left.
        _panel->chooseLogoPosition(QStringLiteral("centre"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(_panel->logoPosition(), QStringLiteral("bottom-right"));
    }

    void imageTexts() {
        makePanel();
        QVERIFY(!_panel->hasLogo());
        QCOMPARE(_panel->logoButtonText(), QStringLiteral("Ajouter logo"));
        QCOMPARE(_panel->backgroundButtonText(), QStringLiteral("Ajouter fond"));
        chronel::tests::PropertyNotifySpy redraws;
        // Watched before the look changes, so that the change of the button's text is recorded.
        redraws.watch(QStringLiteral("panel"), _panel.get());
        _fixture->engine().updateCustomization(dressed());
        // `take` also empties the record, so the later call sees just what came after this one.
        QVERIFY(redraws.take().contains(QStringLiteral("panel.logoButtonText")));
        QCOMPARE(redraws.unmoved(), QStringList{});
        // Show changes that leave the look alone redraw nothing here.
        _fixture->engine().updateTimecode({.tc = "01:00:00:00"});
        _fixture->engine().setBlackout(true);
        // Neither the timecode nor the blackout may make this panel announce a change.
        QCOMPARE(redraws.take(), QStringList{});
        QVERIFY(_panel->hasLogo() && _panel->hasBackground());
        QCOMPARE(_panel->logoButtonText(), QStringLiteral("Changer logo"));
        QCOMPARE(_panel->logoLine(), QStringLiteral("Logo: /hosted_images/logo.png"));
        QCOMPARE(_panel->backgroundButtonText(), QStringLiteral("Changer fond"));
        QCOMPARE(_panel->backgroundLine(), QStringLiteral("Fond: /hosted_images/fond.jpg"));
    }

    // `stored` is the logo expected. Where the typed text is blank, the image of `dressed()`
    // stays, so the background is worked out separately in the test.
    void addressesFromTheUrlDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks around dropped") << "  https://exemple.com/logo.png \t"
                                               << "https://exemple.com/logo.png";
        // The address is not checked: a bare word is stored as it is.
        QTest::newRow("any text is an address") << "logo"
                                                << "logo";
        QTest::newRow("emptied field keeps the image") << ""
                                                       << "/hosted_images/logo.png";
        QTest::newRow("blanks only keep the image") << "   "
                                                    << "/hosted_images/logo.png";
    }

    void addressesFromTheUrlDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        _fixture->engine().updateCustomization(dressed());
        makePanel();
        _panel->setLogoAddress(typed);
        QCOMPARE(customization().logoUrl, std::optional<std::string>(stored.toStdString()));
        _panel->setBackgroundAddress(typed);
        // A blank entry keeps each field's own image, and these differ: the logo keeps `logo.png`,
        // the background `fond.jpg`.
        const QString background =
            typed.trimmed().isEmpty() ? QStringLiteral("/hosted_images/fond.jpg") : stored;
        QCOMPARE(customization().backgroundUrl, std::optional<std::string>(background.toStdString()));
        // Changing the images leaves the rest of the look alone.
        QCOMPARE(customization().logoScale, 3.0);
    }

    // A picture picked from disk is hosted and becomes the logo; one larger than may be hosted is
    // refused with its size, and the look stays as it was.
    void pickedLogoFile_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("small picture") << qint64(2048) << true;
        // One byte over the limit is the smallest size refused. The message gives it as 64,1 Mo,
        // rounded up, so it never reads as equal to the 64 Mo allowed.
        QTest::newRow("past the cap") << FileHostingService::maxFileBytes + 1 << false;
    }

    void pickedLogoFile() {
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        QTemporaryDir disk;
        const QString picked = disk.filePath(QStringLiteral("logo.png"));
        // Opening for writing creates the file, empty; the temporary object closes it at once, and
        // the next line gives it its size.
        QVERIFY(QFile(picked).open(QIODevice::WriteOnly));
        QVERIFY(QFile(picked).resize(size)); // sparse: no room taken on the disk
        auto chooser = std::make_unique<ScriptedFileChooser>();
        // The answer is set before the chooser is handed to the container, which owns it from then
        // on.
        chooser->answerNext(picked);
        _fixture->container().installFileChooser(std::move(chooser));
        makePanel();
        QSignalSpy messages(_panel.get(), &ViewerCustomizationViewModel::message);

        _panel->pickLogoFile();
        // The outcome comes later, from the event loop, so the state can be read once the message
        // has arrived.
        QVERIFY(messages.wait());
        if (taken) {
            QCOMPARE(messages[0], (QVariantList{"Logo ajouté: logo.png", "success", 4000}));
            // The hosted address is built from the file's own name, not from its full path.
            QCOMPARE(customization().logoUrl, std::optional<std::string>("/hosted_images/logo.png"));
        } else {
            QCOMPARE(
                messages[0],
                (QVariantList{"Erreur: fichier trop volumineux pour les écrans (64,1 Mo, 64 Mo au plus): " +
                                  picked,
                              "error", 4000}));
            // The fixture started without a logo, and the refusal leaves it so.
            QVERIFY(!customization().logoUrl);
        }
    }

    // Each removal clears one image and nothing else: the background outlives the logo's removal,
    // and the scale and the timecode switch stay as set.
    void removal() {
        _fixture->engine().updateCustomization(dressed());
        makePanel();
        QSignalSpy messages(_panel.get(), &ViewerCustomizationViewModel::message);
        // Captures from here on, so the log must be started before the removals it counts.
        LogCapture log;

        _panel->removeLogo();
        QVERIFY(!customization().logoUrl);
        QCOMPARE(customization().backgroundUrl, std::optional<std::string>("/hosted_images/fond.jpg"));
        QCOMPARE(customization().logoScale, 3.0);
        _panel->removeBackground();
        QVERIFY(!customization().backgroundUrl);
        QVERIFY(customization().showTimecode);

        QCOMPARE(log.count("Suppression du logo..."), 1);
        QCOMPARE(log.count("Suppression du fond..."), 1);
        // One message for each removal, in the order they were made.
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages[0], (QVariantList{"Logo supprimé", "warning", 4000}));
        QCOMPARE(messages[1], (QVariantList{"Fond d'écran supprimé", "warning", 4000}));
    }

    // The two switches are independent: turning on the current time must not log or change
    // anything for the timecode.
    void switches() {
        makePanel();
        LogCapture log;
        _panel->setShowCurrentTime(true);
        QVERIFY(customization().showCurrentTime);
        QVERIFY(!log.containsPrefix("Changement showTimecode"));
        _panel->setShowTimecode(true);
        QVERIFY(customization().showTimecode);
        _panel->setShowTimecode(false);
        QVERIFY(!customization().showTimecode);
        // One log line for each change, with the new value in it.
        QCOMPARE(log.count("Changement showTimecode: true"), 1);
        QCOMPARE(log.count("Changement showTimecode: false"), 1);
    }

    // Edits made in the panel come on top of a stored look, so the reset has to clear both the
    // state and what the panel itself shows.
    void resetGivesTheDefaultLook() {
        _fixture->engine().updateCustomization(dressed());
        makePanel();
        _panel->setScaleText(QStringLiteral("3"));
        _panel->chooseLogoPosition(QStringLiteral("bottom-right"));

        _panel->clearCustomization();
        // Comparing the JSON texts covers every field sent to the displays, including ones added
        // later.
        QCOMPARE(chronel::models::dumpCompact(customization().toJson()),
                 chronel::models::dumpCompact(ViewerCustomization{}.toJson()));
        QCOMPARE(_panel->scaleText(), QStringLiteral("1.0"));
        QCOMPARE(_panel->logoPosition(), QStringLiteral("top-left"));
        QCOMPARE(_panel->logoPositionIndex(), 0);
    }

    // Three cases in order: server stopped, server running, and a desktop that fails to open the
    // address. `takeFirst` empties the spy, so each step sees its own message.
    void previewOpensTheRunningServersViewer() {
        RecordingOpener opener;
        makePanel();
        QSignalSpy messages(_panel.get(), &ViewerCustomizationViewModel::message);

        _panel->previewViewer();
        // With the server stopped, the panel must warn without asking the desktop to open
        // anything.
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(messages.takeFirst(),
                 (QVariantList{"Le serveur web doit être démarré pour prévisualiser", "warning", 4000}));

        auto &server = chronel::providers::Container::instance()->serverProvider().state();
        QVERIFY(server.start().ok());
        _panel->previewViewer();
        QCOMPARE(opener.opened, QStringList{server.viewerUrl()});
        // The port is read from the running server, so the test does not depend on a given one
        // being free.
        QVERIFY(opener.opened[0].endsWith(QStringLiteral(":%1/viewer").arg(server.port())));
        // Success is silent: the opened page is answer enough.
        QVERIFY(messages.isEmpty());

        // The server still runs, so the message now blames the opening and gives the address,
        // which the user can type by hand.
        opener.opens = false;
        _panel->previewViewer();
        QCOMPARE(messages.takeFirst(),
                 (QVariantList{"Impossible d'ouvrir " + server.viewerUrl(), "error", 4000}));
        // Stopped here, before `cleanup` destroys the fixture.
        server.stop();
    }
};

QTEST_GUILESS_MAIN(ViewerCustomizationViewModelTest)
#include "tst_viewer_customization_view_model.moc"
