/*
 * Drives the automations panel as its form would and checks the result in the room state rather
 * than in the panel alone. Rules come in through the form's fields or as JSON text, and the feed
 * as a list of addresses; each path either changes the state or returns false with an error that
 * names the field. The tests also check what a refusal leaves in place. Each test starts from a
 * new fixture with no rules.
 */
#include "models/automation/automation_rules.h"
#include "ui/configuration/automations/automations_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using chronel::tests::ViewModelFixture;
using chronel::ui::AutomationsViewModel;

class AutomationsViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    // Declared after the fixture and reset before it, since the panel works on the fixture's
    // state.
    std::unique_ptr<AutomationsViewModel> _panel;

    // Follows the state's pointer anew on each call, so it shows the rules as they are after the
    // panel's latest change.
    const chronel::models::Automations &automations() { return *_fixture->state().automations; }
    // The rule's line as the panel lists it; `at` requires that the index exists.
    QString summary(int index) { return _panel->rules().at(index).toMap().value("summary").toString(); }

private slots:
    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        _panel = std::make_unique<AutomationsViewModel>();
    }
    void cleanup() {
        _panel.reset();
        _fixture.reset();
    }

    // The form's fields, checked as the API checks them: the field at fault is named without the
    // rule's place, and nothing changes.
    void addRule_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error"); // empty: added
        QTest::addColumn<QString>("summary");
        QTest::newRow("osc") << "osc"
                             << " 127.0.0.1 "
                             << "9000"
                             << "/lights/cue"
                             << ""
                             << ""
                             << "Le timer passe au rouge → OSC 127.0.0.1:9000 /lights/cue";
        // The summary keeps `{title}` as written; it is not filled in from the show.
        QTest::newRow("http") << "http"
                              << ""
                              << ""
                              << ""
                              << "http://10.0.0.5/cue?t={title}"
                              << ""
                              << "Le timer passe au rouge → HTTP POST http://10.0.0.5/cue?t={title}";
        // The port arrives as typed text, so a word gets the same message as a number out of range
        // would call for: an integer from 1 to 65535.
        QTest::newRow("port not a number") << "osc"
                                           << "127.0.0.1"
                                           << "neuf"
                                           << "/a"
                                           << ""
                                           << "port : entier de 1 à 65535 attendu"
                                           << "";
        QTest::newRow("no host") << "osc"
                                 << ""
                                 << "9000"
                                 << "/a"
                                 << ""
                                 << "host : adresse IP attendue (ex. 127.0.0.1)"
                                 << "";
        // A template is accepted in the query, as in the `http` row, but not in the host.
        QTest::newRow("host from the show") << "http"
                                            << ""
                                            << ""
                                            << ""
                                            << "http://{speaker}/x"
                                            << "url : pas de modèle dans le schéma, l'hôte ou le port"
                                            << "";
    }
    void addRule() {
        QFETCH(QString, type);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, address);
        QFETCH(QString, url);
        QFETCH(QString, error);
        QFETCH(QString, summary);
        QSignalSpy rules(_panel.get(), &AutomationsViewModel::rulesChanged);
        // Place of the trigger in `triggerLabels()`; the next check fails if the list is
        // reordered, before the rule is tried.
        const int danger = 4;
        QCOMPARE(_panel->triggerLabels().at(danger), QString("Le timer passe au rouge"));
        QCOMPARE(
            _panel->addRule(danger, type, host, port, address, "{title}, {remaining_s}", "POST", url, ""),
            error.isEmpty());
        QCOMPARE(_panel->error(), error);
        // The fixture is new for each row, so an accepted rule is the first one, and a refused one
        // leaves the list empty and sends no signal.
        QCOMPARE(int(automations().rules.size()), error.isEmpty() ? 1 : 0);
        QCOMPARE(rules.count(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty()) {
            // `this->` is needed because the fetched `summary` hides the method of the same name.
            QCOMPARE(this->summary(0), summary);
        }
    }

    void enableRemoveAndFeed() {
        QVERIFY(_panel->addRule(0, "osc", "10.0.0.1", "1", "/a", "", "", "", ""));
        QVERIFY(_panel->addRule(1, "osc", "10.0.0.1", "2", "/b", "", "", "", ""));
        _panel->setRuleEnabled(0, false);
        QCOMPARE(automations().rules.at(0).enabled, false);
        // Removing the first rule moves the second to place 0, so `/b` must now be found there.
        // Places held from before a removal are no longer valid.
        _panel->removeRule(0);
        QCOMPARE(int(automations().rules.size()), 1);
        QCOMPARE(std::get<chronel::models::OscAction>(automations().rules.at(0).actions.at(0)).address,
                 std::string("/b"));

        QSignalSpy feed(_panel.get(), &AutomationsViewModel::feedTextChanged);
        QVERIFY(_panel->applyFeed("127.0.0.1:9001,  10.0.0.7:53000"));
        // The text is written back in its regular form: the two blanks after the comma become one.
        QCOMPARE(_panel->feedText(), QString("127.0.0.1:9001, 10.0.0.7:53000"));
        QCOMPARE(feed.count(), 1);
        // An address without a port is refused, and the error gives its place in the list, counted
        // from 0.
        QVERIFY(!_panel->applyFeed("127.0.0.1"));
        QCOMPARE(_panel->error(), QString("osc_feed[0].port : entier de 1 à 65535 attendu"));
        // Empty text is a valid feed: it clears the list instead of being refused.
        QVERIFY(_panel->applyFeed(""));
        QCOMPARE(int(automations().feed.size()), 0);
        QCOMPARE(int(automations().rules.size()), 1); // the rules stay as they were
    }

    // The JSON text is the API's form: what it shows applies back as it is.
    void json() {
        // Trigger 2 is written `timer_paused` in the JSON, the word replaced below. If it were not
        // in the text, the rule would keep its trigger and the comparison with `zero` would fail.
        QVERIFY(_panel->addRule(2, "http", "", "", "", "", "PUT", "https://10.0.0.5/x", "{}"));
        const QString shown = _panel->json();
        QVERIFY(_panel->applyJson(QString(shown).replace("timer_paused", "zero")));
        QCOMPARE(automations().rules.at(0).when, chronel::models::AutomationTrigger::zero);
        // Two kinds of refusal: text that is not JSON, then sound JSON with an unknown trigger,
        // whose error gives the path to the field.
        QVERIFY(!_panel->applyJson("{\"rules\": ["));
        QVERIFY(_panel->error().startsWith("JSON illisible"));
        QVERIFY(!_panel->applyJson("{\"rules\": [{\"when\": \"bientôt\"}]}"));
        QCOMPARE(_panel->error(), QString("rules[0].when : déclencheur inconnu « bientôt »"));
        // Neither refusal touched the rule applied before them.
        QCOMPARE(automations().rules.at(0).when, chronel::models::AutomationTrigger::zero);
    }
};

QTEST_MAIN(AutomationsViewModelTest)
#include "tst_automations_view_model.moc"
