/*
 * Checks the process-wide background timer with a host channel that records the calls it receives,
 * and with none. The service is reached through static functions, so a callback or channel left by
 * one test would still be there in the next. cleanup therefore stops the timer and removes the
 * channel after each test.
 */
#include "models/log_sink.h"
#include "services/background_timer.h"

#include <QTest>

#include <stdexcept>

using namespace chronel;
using chronel::services::BackgroundTimerService;

namespace {

class FakeHost : public services::HostChannel {
public:
    QStringList calls;
    QVariantMap lastArguments;
    bool accept = true;

    bool invokeMethod(const QString &method, const QVariantMap &arguments, QString *error) override {
        calls << method;
        lastArguments = arguments;
        if (!accept) {
            *error = QStringLiteral("refused");
        }
        return accept;
    }
};

} // namespace

class BackgroundTimerTest : public QObject {
    Q_OBJECT

    FakeHost host;

private slots:
    void init() { host = FakeHost(); }

    void cleanup() {
        // The callbacks hold references to locals of the test that just returned, so the timer
        // must stop before the event loop runs again. The channel goes last, so the stop can still
        // reach the host.
        BackgroundTimerService::stopBackgroundTimer();
        BackgroundTimerService::setHostChannel(nullptr);
    }

    void startsOnceUntilStopped() {
        BackgroundTimerService::setHostChannel(&host);
        LogCapture log;
        int first = 0;
        int second = 0;
        BackgroundTimerService::startBackgroundTimer([&first] { ++first; });
        // A start while running is dropped whole: the host hears of one start and the first
        // callback stays in place.
        BackgroundTimerService::startBackgroundTimer([&second] { ++second; });
        QCOMPARE(host.calls, QStringList{QStringLiteral("startBackgroundTimer")});
        QCOMPARE(host.lastArguments, (QVariantMap{{QStringLiteral("intervalMs"), 1000}}));
        QVERIFY(log.contains("Timer natif en arrière-plan démarré"));
        // FakeHost only records calls, so this tick comes from the service itself, not from the
        // host.
        QTRY_VERIFY_WITH_TIMEOUT(first >= 1, 3000);
        QCOMPARE(second, 0);

        BackgroundTimerService::stopBackgroundTimer();
        QCOMPARE(host.calls.last(), QStringLiteral("stopBackgroundTimer"));
        QVERIFY(!BackgroundTimerService::isRunning());
        // After a stop the next start counts as a new one, hence two start calls in all.
        BackgroundTimerService::startBackgroundTimer([&second] { ++second; });
        QVERIFY(BackgroundTimerService::isRunning());
        QCOMPARE(host.calls.count(QStringLiteral("startBackgroundTimer")), 2);
    }

    void withoutAHostTheInProcessTimerRuns() {
        LogCapture log;
        int ticks = 0;
        BackgroundTimerService::startBackgroundTimer([&ticks] {
            if (++ticks == 1) {
                throw std::runtime_error("boom");
            }
        });
        QVERIFY(log.containsPrefix("⚠️ Plugin de timer en arrière-plan non disponible"));
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 4000); // an error in one tick does not stop the next
        QVERIFY(log.contains("Erreur dans le timer en arrière-plan: boom"));
    }

    void stopWithoutStartDoesNothing() {
        BackgroundTimerService::setHostChannel(&host);
        BackgroundTimerService::stopBackgroundTimer();
        QVERIFY(host.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(BackgroundTimerTest)
#include "tst_background_timer.moc"
