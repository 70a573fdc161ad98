/*
 * Tests the speaker message panel: its buttons, its presets and the look of its card. Each test
 * gets a new fixture and then a new panel. A test sets the panel's text or colour, presses a
 * button, and compares the message held in the show's state with what the panel reports. A press
 * that acts makes the panel busy for a while and further presses are ignored, so tests wait for
 * busy() to clear before they press again.
 */
#include "models/log_sink.h"
#include "ui/common/palette.h"
#include "ui/controller/message_controls_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using chronel::LogCapture;
using chronel::models::MessageColor;
using chronel::models::RoomStatePtr;
using chronel::models::SpeakerMessage;
using chronel::providers::RoomStateNotifier;
using chronel::tests::ViewModelFixture;
using chronel::ui::MessageControlsViewModel;

// Together with the registration in initTestCase, this lets QSignalSpy record the states sent by
// stateChanged.
Q_DECLARE_METATYPE(chronel::models::RoomStatePtr)

namespace {

enum class Button { show, hide, flash, mKey };

// Turns a value from a data row into the panel's call. The M key has no fixed effect: toggleShown
// shows or hides depending on what is on display.
void press(MessageControlsViewModel &panel, Button button) {
    switch (button) {
    case Button::show:
        panel.show();
        break;
    case Button::hide:
        panel.hide();
        break;
    case Button::flash:
        panel.flash();
        break;
    case Button::mKey:
        panel.toggleShown();
        break;
    }
}

} // namespace

// Lets a data row carry a Button; the macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Button)

class MessageControlsViewModelTest : public QObject {
    Q_OBJECT

private:
    // Declared before the panel, so that it outlives it; cleanup() keeps the same order.
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<MessageControlsViewModel> _panel;

    RoomStateNotifier &engine() { return _fixture->engine(); }
    // Called again for each check rather than kept, so that the check reads the state as it is at
    // that moment.
    const SpeakerMessage &message() { return _fixture->state().message; }

private slots:
    void initTestCase() { qRegisterMetaType<RoomStatePtr>(); }

    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        _panel = std::make_unique<MessageControlsViewModel>();
    }

    void cleanup() {
        _panel.reset();
        _fixture.reset();
    }

    // A preset's button or key shows its text in its colour; a number without a preset shows
    // nothing, whatever the panel's own text.
    void showPreset_data() {
        QTest::addColumn<int>("number");
        // Written as "text|colour", so one column covers both.
        QTest::addColumn<QString>("shown"); // empty: nothing shown
        QTest::newRow("first") << 1 << "Pause|orange";
        QTest::newRow("second") << 2 << "Fin|red";
        // Numbers start at 1. With two presets, 3 is past the end and 0 is before the start.
        QTest::newRow("past the last") << 3 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void showPreset() {
        QFETCH(int, number);
        QFETCH(QString, shown);
        engine().setMessagePresets(
            {{.text = "Pause", .color = MessageColor::orange}, {.text = "Fin", .color = MessageColor::red}});
        // Set so that a missing preset cannot pass unnoticed by showing this text instead, and to
        // check afterwards that a preset leaves it alone.
        _panel->setText(QStringLiteral("Texte du panneau"));
        _panel->showPreset(number);
        QCOMPARE(message().visible, !shown.isEmpty());
        if (message().visible) {
            QCOMPARE(QString::fromStdString(message().text) + "|" +
                         QString::fromUtf8(chronel::models::messageColorName(message().color)),
                     shown);
        }
        QCOMPARE(_panel->text(), QStringLiteral("Texte du panneau"));
    }

    // Added from the panel's text and colour, edited in place, removed; nine at most.
    void presetsAreEditedInThePanel() {
        QSignalSpy presets(_panel.get(), &MessageControlsViewModel::presetsChanged);
        // The panel's text is still empty, and an empty text cannot become a preset.
        QVERIFY(!_panel->canSavePreset());
        _panel->setText(QStringLiteral("Pause"));
        _panel->chooseColor(QStringLiteral("orange"));
        QCOMPARE(_panel->savePresetLabel(), QStringLiteral("Ajouter aux préréglages"));
        _panel->savePreset();
        _panel->setText(QStringLiteral("Fin"));
        _panel->savePreset();
        QCOMPARE(presets.count(), 2);
        QCOMPARE(_panel->presets().size(), 2);
        // Each entry carries its number counted from 1, the colour's name and the colour itself
        // for drawing.
        const QVariantMap first = _panel->presets().at(0).toMap();
        QCOMPARE(first.value("number").toInt(), 1);
        QCOMPARE(first.value("text").toString(), QStringLiteral("Pause"));
        QCOMPARE(first.value("colorName").toString(), QStringLiteral("orange"));
        QCOMPARE(first.value("color").value<QColor>(), chronel::ui::palette::orange);

        // Loads the preset into the panel's text and colour. The save button then names the preset
        // it will replace.
        _panel->editPreset(1);
        QCOMPARE(_panel->text(), QStringLiteral("Pause"));
        QCOMPARE(_panel->chosenColor(), QStringLiteral("orange"));
        QCOMPARE(_panel->editedPreset(), 1);
        QCOMPARE(_panel->savePresetLabel(), QStringLiteral("Enregistrer le préréglage 1"));
        _panel->setText(QStringLiteral("Pause café"));
        _panel->chooseColor(QStringLiteral("red"));
        _panel->savePreset();
        // 0 means that no preset is being edited. Saving ends the editing, and the list still
        // holds two because the first was replaced, not added to.
        QCOMPARE(_panel->editedPreset(), 0);
        QCOMPARE(_fixture->state().messagePresets.size(), std::size_t(2));
        QCOMPARE(_fixture->state().messagePresets[0].text, std::string("Pause café"));
        QCOMPARE(_fixture->state().messagePresets[0].color, MessageColor::red);

        // Editing the second, then removing the first: the one edited is now the first.
        _panel->editPreset(2);
        _panel->removePreset(1);
        // The editing follows the preset, not its number: "Fin" moves from 2 to 1 when the one
        // before it goes.
        QCOMPARE(_panel->editedPreset(), 1);
        QCOMPARE(_fixture->state().messagePresets[0].text, std::string("Fin"));
        _panel->cancelPresetEdit();
        QCOMPARE(_panel->editedPreset(), 0);
        // Leaving the editing leaves the preset as it was.
        _panel->setEditingPresets(true);
        _panel->editPreset(1);
        _panel->setEditingPresets(false);
        QCOMPARE(_panel->editedPreset(), 0);
        QCOMPARE(_panel->savePresetLabel(), QStringLiteral("Ajouter aux préréglages"));

        // "Fin" is already there, so P0 to P7 fill the nine places and the last two saves add
        // nothing.
        for (int i = 0; i < 10; ++i) {
            _panel->setText(QStringLiteral("P%1").arg(i));
            _panel->savePreset();
        }
        QCOMPARE(_fixture->state().messagePresets.size(), std::size_t(9));
        QVERIFY(!_panel->canSavePreset());
        // A full list refuses additions, but an existing preset can still be replaced, so saving
        // is allowed again.
        _panel->editPreset(9);
        QVERIFY(_panel->canSavePreset());
        QCOMPARE(_panel->presetCommands(), QStringList({"preset1", "preset2", "preset3", "preset4", "preset5",
                                                        "preset6", "preset7", "preset8", "preset9"}));
    }

    void buttons_data() {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Button>("button");
        QTest::addColumn<QString>("logLine");
        // Tells whether the press has an effect. When it is false, the test stops after checking
        // that nothing changed, and the two columns after it are not read.
        QTest::addColumn<bool>("acts");
        QTest::addColumn<bool>("shownAfter");
        QTest::addColumn<QString>("shownText");

        // The M key writes the line of the button it stands for, so its rows reuse these.
        const QString show = QStringLiteral("🔵 Bouton AFFICHER cliqué");
        const QString hide = QStringLiteral("🟠 Bouton MASQUER cliqué");
        const QString flash = QStringLiteral("⚡ Bouton FLASH cliqué");
        QTest::newRow("Afficher with an empty text")
            << false << "" << Button::show << show << false << false << "";
        QTest::newRow("Flash with an empty text")
            << false << "" << Button::flash << flash << false << false << "";
        // Only an empty text is refused; two spaces count as a text and are not trimmed.
        QTest::newRow("Afficher keeps spaces as typed")
            << false << "  " << Button::show << show << true << true << "  ";
        QTest::newRow("Afficher replaces the shown message")
            << true << "Plus que 5 minutes" << Button::show << show << true << true << "Plus que 5 minutes";
        // Hiding does not need a text in the panel, and it leaves the hidden message's own text,
        // "Avant", in the state.
        QTest::newRow("Masquer with an empty text")
            << true << "" << Button::hide << hide << true << false << "Avant";
        QTest::newRow("Flash on a hidden message shows it")
            << false << "Conclure" << Button::flash << flash << true << true << "Conclure";
        QTest::newRow("M on a hidden message shows the text")
            << false << "Conclure" << Button::mKey << show << true << true << "Conclure";
        // What is on display decides, not the panel: "Conclure" is not shown, and "Avant" is
        // hidden.
        QTest::newRow("M on a shown message hides it")
            << true << "Conclure" << Button::mKey << hide << true << false << "Avant";
        QTest::newRow("M with an empty text and nothing shown")
            << false << "" << Button::mKey << show << false << false << "";
    }

    void buttons() {
        QFETCH(bool, shownBefore);
        QFETCH(QString, text);
        QFETCH(Button, button);
        QFETCH(QString, logLine);
        QFETCH(bool, acts);
        QFETCH(bool, shownAfter);
        QFETCH(QString, shownText);
        if (shownBefore) {
            // Shown through the engine and not the panel, so the panel is not yet busy when the
            // tested press comes.
            engine().showMessage("Avant", MessageColor::green);
        }
        _panel->setText(text);
        // The log and the spies start here, so the set-up above is not counted.
        LogCapture log;
        QSignalSpy changes(&engine(), &RoomStateNotifier::stateChanged);
        QSignalSpy focusReleased(_panel.get(), &MessageControlsViewModel::focusReleased);

        press(*_panel, button);

        // The press is logged even when it has no effect.
        QVERIFY(log.contains(logLine.toStdString()));
        // Read at once after the press: the busy period and the release of the focus go together,
        // and neither happens for a press without effect.
        QCOMPARE(_panel->busy(), acts);
        QCOMPARE(focusReleased.count(), acts ? 1 : 0);
        if (!acts) {
            QCOMPARE(changes.count(), 0);
            return;
        }
        QCOMPARE(message().visible, shownAfter);
        QCOMPARE(_panel->messageShown(), shownAfter);
        QCOMPARE(QString::fromStdString(message().text), shownText);
        if (button == Button::flash) {
            // The flash ends by itself after a moment, and the message must stay visible once it
            // has.
            QVERIFY(message().flash);
            QTRY_VERIFY(!message().flash);
            QVERIFY(message().visible);
        }
        QTRY_VERIFY(!_panel->busy());
    }

    void pressesDuringTheBusyPeriodAreIgnored_data() {
        QTest::addColumn<Button>("first");
        QTest::newRow("after Afficher") << Button::show;
        QTest::newRow("after Masquer") << Button::hide;
        QTest::newRow("after Flash") << Button::flash;
    }

    void pressesDuringTheBusyPeriodAreIgnored() {
        QFETCH(Button, first);
        _panel->setText(QStringLiteral("Premier"));
        press(*_panel, first);
        QVERIFY(_panel->busy());
        // Holds the state left by the first press, to compare with after the ignored ones.
        const RoomStatePtr before = engine().state();
        // The text can still be changed while the panel is busy; only the buttons are held back.
        _panel->setText(QStringLiteral("Second"));
        LogCapture log;
        for (Button again : {Button::show, Button::hide, Button::flash}) {
            press(*_panel, again);
        }
        // One line for each of the three presses: a press is logged first and ignored afterwards.
        QCOMPARE(log.lines().size(), std::size_t(3));
        // Only the flash's own pulse may follow; the message itself stays as the first press left it.
        QCOMPARE(message().text, before->message.text);
        QCOMPARE(message().visible, before->message.visible);

        QTRY_VERIFY(!_panel->busy());
        // The wait is over, so this press acts, and it uses the text typed in the meantime.
        _panel->show();
        QCOMPARE(message().text, std::string("Second"));
    }

    void aChosenColourWaitsForTheNextShow() {
        _panel->setText(QStringLiteral("Bravo"));
        QCOMPARE(_panel->chosenColor(), QStringLiteral("green"));
        _panel->show();
        QCOMPARE(message().color, MessageColor::green);

        QSignalSpy changes(&engine(), &RoomStateNotifier::stateChanged);
        _panel->chooseColor(QStringLiteral("red"));
        QCOMPARE(_panel->chosenColor(), QStringLiteral("red"));
        // A name that is not one of the message colours is ignored, and the last choice stays.
        _panel->chooseColor(QStringLiteral("purple"));
        QCOMPARE(_panel->chosenColor(), QStringLiteral("red"));
        // Choosing a colour changes the panel only: the displayed message stays green and no state
        // is sent.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(message().color, MessageColor::green);

        // The first show made the panel busy; without this wait the second one would be ignored
        // and the message would stay green.
        QTRY_VERIFY(!_panel->busy());
        _panel->show();
        QCOMPARE(message().color, MessageColor::red);
    }

    void theCardTurnsRedWhileAMessageIsShown() {
        namespace palette = chronel::ui::palette;
        QSignalSpy look(_panel.get(), &MessageControlsViewModel::messageShownChanged);
        QVERIFY(!_panel->messageShown());
        QCOMPARE(_panel->headerIcon(), QStringLiteral("visibility_off"));
        QCOMPARE(_panel->headerColor(), palette::primary);
        QCOMPARE(_panel->cardColor(), palette::surface);
        QCOMPARE(_panel->borderWidth(), 0);

        // Shown by the engine, without a button, because the card has to follow the state and not
        // the presses.
        engine().showMessage("Bravo", MessageColor::green);
        QVERIFY(_panel->messageShown());
        QCOMPARE(_panel->headerIcon(), QStringLiteral("visibility"));
        QCOMPARE(_panel->headerColor(), palette::red);
        QCOMPARE(_panel->titleColor(), palette::red);
        QCOMPARE(_panel->borderColor(), palette::red);
        QCOMPARE(_panel->borderWidth(), 2);
        // Only the direction is checked, more red than the plain surface, so the exact tint can
        // change.
        QVERIFY(_panel->cardColor().red() > palette::surface.red());
        QCOMPARE(look.count(), 1);

        // The flash pulse and other changes leave the look alone.
        engine().flashMessage();
        // Still the one signal from the showing: a flash on a visible message does not change
        // whether it is shown.
        QCOMPARE(look.count(), 1);

        engine().hideMessage();
        QVERIFY(!_panel->messageShown());
        QCOMPARE(_panel->cardColor(), palette::surface);
        QCOMPARE(look.count(), 2);
    }
};

QTEST_GUILESS_MAIN(MessageControlsViewModelTest)
#include "tst_message_controls_view_model.moc"
