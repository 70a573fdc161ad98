/*
 * Runs the automations end to end: rules are installed through the room state notifier, its
 * commands change the show, and the checks look at what reached the loopback receivers or at the
 * failures and pending requests the sender reports. Each test gets a new container built on the
 * real clock and an emptied data folder. Sends and timer bands come with time, so most arrivals
 * are awaited with QTRY macros, while a few checks deliberately come before the event loop has
 * turned.
 */
#include "loopback_receivers.h"
#include "models/automation/automation_rules.h"
#include "models/clock.h"
#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/automation/automation_sender.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace chronel;
using models::AutomationRule;
using models::AutomationTrigger;
using models::HttpAction;
using models::OscAction;
using providers::Container;
using services::AutomationSender;
using tests::HttpCatcher;
using tests::OscDump;

namespace {

// The address and the arguments may hold templates, which are filled when the rule fires.
OscAction oscTo(quint16 port, const std::string &address, std::vector<models::OscValue> args = {}) {
    return {.host = "127.0.0.1", .port = port, .address = address, .args = std::move(args)};
}

HttpAction httpTo(quint16 port, const std::string &path, std::string body = {}) {
    return {
        .method = "POST", .url = "http://127.0.0.1:" + std::to_string(port) + path, .body = std::move(body)};
}

// How often each address came, in one line: "/t/zero 2, /t/warning 1".
QString counts(const QStringList &lines) {
    // QMap sorts by key, so the line does not depend on the order of arrival and can be compared
    // as a whole.
    QMap<QString, int> byAddress;
    for (const QString &line : lines) {
        ++byAddress[line.section(QLatin1Char(' '), 0, 0)];
    }
    QStringList out;
    for (auto it = byAddress.begin(); it != byAddress.end(); ++it) {
        out << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

class AutomationRunnerTest : public QObject {
    Q_OBJECT

private:
    // The real clock: the bands come with time alone, on short timers.
    models::SystemClock _clock;
    // Declared after _clock so that it is destroyed before the clock it was built with.
    std::unique_ptr<Container> _container;

    // Looks the notifier up on each call, because tests replace the container; a reference kept
    // from before would dangle.
    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    AutomationSender &sender() { return _container->automationRunnerProvider().sender(); }

    // Sets rules and feed together: leaving the feed out installs an empty one, and a call with
    // two empty lists switches everything off.
    void rules(std::vector<AutomationRule> rules, std::vector<models::OscFeedTarget> feed = {}) {
        engine().setAutomations({.rules = std::move(rules), .feed = std::move(feed)});
    }

private slots:
    void init() {
        // The folder must go before the container is built, since a container loads the saved
        // settings when it starts; one test's rules would otherwise act in the next.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
        // The result is not used: the call makes sure that the runner exists before the show
        // changes.
        _container->automationRunnerProvider();
        // With 900 ms to run and bands at 600 and 300 ms left, warning comes 300 ms after the
        // start, danger after 600 and zero after 900. Timer "b" has the same times and comes
        // second, so it is the last of the show.
        QVERIFY(engine()
                    .addTimer(models::Chronel::create({.id = "a",
                                                       .title = "Ouverture",
                                                       .durationMs = 900,
                                                       .warnYellowMs = 600,
                                                       .warnRedMs = 300}))
                    .ok());
        QVERIFY(engine()
                    .addTimer(models::Chronel::create({.id = "b",
                                                       .title = "Clôture",
                                                       .durationMs = 900,
                                                       .warnYellowMs = 600,
                                                       .warnRedMs = 300}))
                    .ok());
    }
    void cleanup() { _container.reset(); }

    // A rule per trigger, to oscdump: each moment of a whole show comes once, with its values.
    void everyTriggerFiresOncePerEvent() {
        OscDump dump;
        // Must succeed before rules are set, or the first datagrams could reach a port nobody
        // listens on yet.
        QVERIFY(dump.ready());
        std::vector<AutomationRule> all;
        for (const AutomationTrigger trigger : models::automationTriggers()) {
            const std::string name(models::triggerName(trigger));
            // The address carries the trigger's name, so the counts below show which rule fired.
            all.push_back({.when = trigger,
                           .actions = {oscTo(dump.port, "/t/" + name,
                                             {std::string("{title}"), std::string("{position}")})}});
        }
        rules(std::move(all));
        // Set before the start, so that each timer goes on past zero and the overtime trigger can
        // fire.
        engine().setOvertime(true);
        engine().selectTimer("a");
        engine().showMessage("Conclure", models::MessageColor::red);
        engine().showMessage("Conclure", models::MessageColor::red); // the same text: nothing new
        engine().hideMessage();
        engine().setBlackout(true);
        engine().setBlackout(false);
        engine().start();
        QTRY_COMPARE(dump.linesOf("/t/warning").size(), 1);
        // Pausing inside the warning band and starting again adds one timer_paused and one
        // timer_started, but must not repeat the warning.
        engine().pause();
        engine().start();
        QTRY_COMPARE(dump.linesOf("/t/overtime").size(), 1);
        // Leaves the first timer while it counts overtime. This loads the second without counting
        // as a pause, and the second then needs its own start.
        engine().next();
        engine().start();
        QTRY_COMPARE(dump.linesOf("/t/overtime").size(), 2);
        QTest::qWait(100); // nothing more comes once the last timer counts its overtime
        // The three starts are the first, the one after the pause and the second timer's. Each
        // band comes twice, once per timer, but show_end once, since only the second timer is the
        // last.
        QCOMPARE(counts(dump.lines()),
                 QString("/t/blackout_off 1, /t/blackout_on 1, /t/danger 2, /t/message_hidden 1, "
                         "/t/message_shown 1, /t/overtime 2, /t/show_end 1, /t/timer_loaded 2, "
                         "/t/timer_paused 1, /t/timer_started 3, /t/warning 2, /t/zero 2"));
        // In "si" the s is the title and the i the position: a template that is a lone number goes
        // out as an integer.
        QCOMPARE(dump.linesOf("/t/timer_loaded"),
                 QStringList({"/t/timer_loaded si \"Ouverture\" 1", "/t/timer_loaded si \"Clôture\" 2"}));
        QCOMPARE(sender().failures().size(), std::size_t(0));
    }

    // The request as the rule writes it, its templates filled as text; a redirection is not followed.
    void httpRequests() {
        HttpCatcher catcher;
        // The same title goes into the path, where it is percent-encoded, and into the body, where
        // it is not.
        HttpAction action = httpTo(catcher.port(), "/cue/{title}?n={position}", "{\"title\": \"{title}\"}");
        action.headers = {{"X-Speaker", "{speaker}"}};
        HttpCatcher redirecting(302);
        rules({{.when = AutomationTrigger::timerLoaded, .actions = {action}},
               {.when = AutomationTrigger::timerLoaded, .actions = {httpTo(redirecting.port(), "/")}}});
        // The slash and the question mark would change the path, and the line break would start a
        // new header, if they went out as they are.
        QVERIFY(engine()
                    .updateTimer(models::Chronel::create(
                        {.id = "a", .title = "A/B?", .speaker = "Léa\nX-Evil: 1", .durationMs = 900}))
                    .ok());
        // One selection fires both rules, as they share a trigger.
        engine().selectTimer("a");
        QTRY_COMPARE(catcher.requests.size(), 1);
        const HttpCatcher::Request &request = catcher.requests.front();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/cue/A%2FB%3F?n=1"));
        QCOMPARE(request.header("X-Speaker"), QByteArray("Léa X-Evil: 1"));
        // The speaker's second line must not have become a header of its own.
        QCOMPARE(request.header("X-Evil"), QByteArray());
        // The rule sets no content type, so this one was added on the way.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, QByteArray("{\"title\": \"A/B?\"}"));
        QTRY_COMPARE(sender().failures().size(), std::size_t(1));
        QCOMPARE(sender().failures().front().reason, QString("redirection non suivie (HTTP 302)"));
        // The answer's relative location leads back to this same server, so a followed redirection
        // would show up as a second request.
        QCOMPARE(redirecting.requests.size(), 1);
    }

    // 100 rules at targets that never answer: the show runs on, its automatic advance on the
    // instant, while every request is still waiting.
    void deadTargetsCostTheShowNothing() {
        HttpCatcher blackHole(200, false);
        const quint16 nobody = tests::freeUdpPort();
        std::vector<AutomationRule> many;
        // Even numbers send OSC and odd ones HTTP, 50 of each. With one action per rule, the
        // limits that hold per rule stay out of play.
        for (int i = 0; i < 100; ++i) {
            many.push_back(
                {.when = AutomationTrigger::timerStarted,
                 .actions = {i % 2 == 0 ? models::AutomationAction(oscTo(nobody, "/void"))
                                        : models::AutomationAction(httpTo(blackHole.port(), "/void"))}});
        }
        rules(std::move(many));
        engine().setAutoAdvance(true);
        engine().selectTimer("a");
        engine().start();
        // Every action is out already, none waited for.
        QCOMPARE(sender().pendingRequests(), 50);
        QVERIFY(engine().state()->transport.running);
        // The first timer ends after 900 ms, well before the 2 s at which a request is given up.
        QTRY_COMPARE(engine().state()->currentId.value_or(""), std::string("b"));
        QVERIFY(engine().state()->transport.running);
        QVERIFY2(sender().pendingRequests() > 0, "the requests of the first start are still waiting");
        // The second timer's automatic start fires the rules again, so the last requests expire
        // about 0.9 s later than the first; three timeouts leave room for both batches.
        QTRY_COMPARE_WITH_TIMEOUT(sender().pendingRequests(), 0, AutomationSender::httpTimeoutMs * 3);
        QCOMPARE(sender().failures().front().reason, QString("pas de réponse en 2 s"));
    }

    // A rule sends at most ratePerSecond actions at once and keeps at most maxPendingPerRule
    // requests unanswered; what goes past is listed, the latest failures only.
    void capsHold() {
        OscDump dump;
        QVERIFY(dump.ready());
        HttpCatcher blackHole(200, false);
        // The order matters: a failure names its rule by index from 0, so the HTTP rule is number
        // 1.
        rules({{.when = AutomationTrigger::messageShown,
                .actions = {oscTo(dump.port, "/m", {std::string("{message}")})}},
               {.when = AutomationTrigger::blackoutOn, .actions = {httpTo(blackHole.port(), "/b")}}});
        // Each text differs from the last, so each one counts as a message shown. With a rate of
        // 20, 25 messages give 20 sends and 5 failures.
        for (int i = 0; i < AutomationSender::ratePerSecond + 5; ++i) {
            engine().showMessage("m" + std::to_string(i), models::MessageColor::green);
        }
        QTRY_COMPARE(dump.lines().size(), AutomationSender::ratePerSecond);
        QCOMPARE(sender().failures().size(), std::size_t(5));
        QCOMPARE(sender().failures().front().reason,
                 QString("débit maximal dépassé (20 envois par seconde)"));
        // With 8 requests allowed to wait, 14 blackouts leave 8 pending and 6 refused. 14 is also
        // below the rate of 20, so the queue limit is the one reached.
        for (int i = 0; i < AutomationSender::maxPendingPerRule + 6; ++i) { // 5 + 6 failures: the oldest goes
            engine().setBlackout(true);
            // Lifting the blackout makes the next one a change again; no rule listens for it.
            engine().setBlackout(false);
        }
        QCOMPARE(sender().pendingRequests(), AutomationSender::maxPendingPerRule);
        QCOMPARE(sender().failures().size(), AutomationSender::failuresKept);
        // The newest failure stands at the front: it was a rate failure before the loop and is a
        // queue failure now.
        QCOMPARE(sender().failures().front().reason,
                 QString("file d'attente pleine (8 requêtes sans réponse)"));
        QCOMPARE(sender().failures().front().rule, 1);
        // Gives the refused messages time to show up, in case they had been put off instead of
        // dropped.
        QTest::qWait(100);
        QCOMPARE(dump.lines().size(), AutomationSender::ratePerSecond);
    }

    // Saved with the show settings and back at the next launch; rules that cannot be read leave
    // the other settings as they are, and their file is kept aside before the next save.
    void savedWithTheShowSettings() {
        rules({{.when = AutomationTrigger::danger, .actions = {oscTo(9000, "/lights/red")}}},
              {{.host = "10.0.0.7", .port = 53000}});
        // Changed along with the rules to check below that one bad part of the file does not cost
        // the other settings.
        engine().setBlackout(true);
        const std::string saved =
            models::dumpCompact(models::automationsToJson(*engine().state()->automations));
        // The new container is built before the old one is released, so the settings must already
        // be on disk by now; saving them in a destructor would be too late.
        _container = std::make_unique<Container>(_clock);
        QCOMPARE(models::dumpCompact(models::automationsToJson(*engine().state()->automations)), saved);

        const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        // Released before the file is overwritten, so that the old container cannot write over it.
        _container.reset();
        QFile file(data.filePath("app_settings.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "someday" is no trigger name, which spoils the automations while the blackout beside
        // them stays readable.
        file.write(R"({"blackout": true, "automations": {"rules": [{"when": "someday"}]}})");
        file.close();
        _container = std::make_unique<Container>(_clock);
        QVERIFY(engine().state()->blackout);
        QVERIFY(engine().state()->automations->rules.empty());
        // A changed setting causes a save, and that is when the unreadable file must already have
        // been put aside.
        engine().setBlackout(false);
        QCOMPARE(data.entryList({"app_settings.json.bad-*"}).size(), 1);
    }

    // The state feed: every address on the first send, again on a change and once a second.
    void stateFeed() {
        OscDump dump;
        QVERIFY(dump.ready());
        rules({}, {{.host = "127.0.0.1", .port = dump.port}});
        QTRY_COMPARE(dump.linesOf("/chronel/state/phase").size(), 1);
        // One phase line means one round of the feed, and a full round is twelve messages.
        QCOMPARE(dump.lines().size(), 12);
        QCOMPARE(dump.linesOf("/chronel/state/phase").front(), QString("/chronel/state/phase s \"none\""));
        // Selecting a timer changes the title, which must go out as a change and not wait for the
        // regular repeat.
        engine().selectTimer("b");
        QTRY_COMPARE(dump.linesOf("/chronel/state/title").size(), 2);
        QCOMPARE(dump.linesOf("/chronel/state/title").back(), QString("/chronel/state/title s \"Clôture\""));
        QCOMPARE(dump.linesOf("/chronel/state/position").back(), QString("/chronel/state/position i 2"));
        // Nothing changes from here on, so the third title can come from the repeat alone.
        QTRY_COMPARE_WITH_TIMEOUT(dump.linesOf("/chronel/state/title").size(), 3,
                                  3000); // the second's repeat
        rules({}, {});
        const int sent = int(dump.lines().size());
        // Longer than the one-second repeat, so a feed still running would add lines.
        QTest::qWait(1200);
        QCOMPARE(int(dump.lines().size()), sent);
    }
};

// An event loop without a GUI: the sockets, the timers and the QTRY waits depend on it.
QTEST_GUILESS_MAIN(AutomationRunnerTest)
#include "tst_automation_runner.moc"
