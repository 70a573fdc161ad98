/*
 * Runs the storage service on real files in a temporary folder and checks what it returns, logs
 * and leaves on disk. The main path followed is that of a bad file: loading it logs an error,
 * gives back nothing and leaves the file alone, then the first save sets it aside under a dated
 * name before writing the new content. Other tests make the save itself fail, through a file size
 * limit or an unusable folder. Each test and each data row works under its own root, so no file
 * carries over.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "services/storage/storage_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace chronel;
using namespace chronel::services;
using models::Chronel;

namespace {

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, since init only names the root. A failed QVERIFY returns from
// this helper alone: the test is marked as failed, but its caller goes on.
void writeAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The accent, the quotes and the line break are there to show how text is encoded in the file. The
// warning thresholds are left out, so create() fills them in.
std::vector<Chronel> twoTimers() {
    return {Chronel::create({.id = "a", .title = "Ouverture", .speaker = "Zoé", .durationMs = 60'000}),
            Chronel::create(
                {.id = "b", .title = "Q&A \"live\"", .durationMs = 90'000, .notes = "ligne 1\nligne 2"})};
}

// Lowers the largest file this process may write, so that a write fails part-way even as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal's default action ends the process when a write passes the limit; ignored, the
        // write returns an error instead. It stays ignored after the destructor.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit limit = _saved;
        // Only the soft limit goes down. The hard one is kept, so that even an unprivileged
        // process can go back to the saved value.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit holds for the whole process, so keep the object's scope to the one save under
    // test.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_saved); }

private:
    rlimit _saved{};
};

// The star stands for the time of the copy. A missing directory gives an empty list.
QStringList keptCopies(const QString &directory, const QString &name) {
    return QDir(directory).entryList({name + QStringLiteral(".bad-*")}, QDir::Files);
}

} // namespace

class StorageServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    // Sets the time found in the names of kept copies, here timers.json.bad-1700000000000.
    models::ManualClock _clock{1'700'000'000'000};
    QString _root;

    // The folder is given as a callback reading _root, which init has already set for the current
    // row.
    StorageService makeStorage() {
        return StorageService(_clock, [this] { return _root; });
    }

private slots:
    void init() {
        // Runs before each test and each data row, giving temporary folder/test/row/app. A test
        // without rows has no tag, which reads as an empty string. The folder is only named here,
        // not created, so that a save can be seen creating it.
        _root = _dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction()) +
                QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("/app");
    }

    // Missing files are a normal start and log nothing, unlike the empty files in the rows below,
    // which count as unreadable.
    void noFilesLoadEmptyWithoutLog() {
        LogCapture log;
        StorageService storage = makeStorage();
        QVERIFY(storage.loadTimers().empty());
        QVERIFY(storage.loadSettings().empty());
        QVERIFY(log.lines().empty());
    }

    void badTimerFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");
        // True when the load must fail, and so also when the next save must keep a copy.
        QTest::addColumn<bool>("logged");
        const QByteArray good =
            R"([{"id":"a","title":"T","duration_ms":1000},{"id":"a","title":"dup","duration_ms":2000}])";
        QTest::newRow("empty array") << QByteArray("[]") << 0 << false;
        QTest::newRow("duplicate ids load as they are") << good << 2 << false;
        QTest::newRow("empty file") << QByteArray() << 0 << true;
        // Three bytes less removes the final 0}] and leaves both the object and the array open.
        QTest::newRow("truncated") << good.left(good.size() - 3) << 0 << true;
        QTest::newRow("not JSON") << QByteArray("hello") << 0 << true;
        // The bytes ff and fe never occur in UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("[{\"id\":\"\xff\xfe\",\"title\":\"T\",\"duration_ms\":1}]")
                                   << 0 << true;
        QTest::newRow("object instead of array") << QByteArray(R"({"timers":[]})") << 0 << true;
        QTest::newRow("element not an object") << QByteArray("[1]") << 0 << true;
        // One bad element refuses the whole list: the first timer is valid, yet none is loaded.
        QTest::newRow("one timer without id")
            << QByteArray(R"([{"id":"a","title":"T","duration_ms":1},{"title":"T","duration_ms":1}])") << 0
            << true;
        QTest::newRow("wrong type") << QByteArray(R"([{"id":"a","title":"T","duration_ms":"60"}])") << 0
                                    << true;
        // Twenty digits, about 1e20, past the largest 64-bit integer (about 1.8e19 unsigned).
        QTest::newRow("huge number") << QByteArray(
                                            R"([{"id":"a","title":"T","duration_ms":99999999999999999999}])")
                                     << 0 << true;
        // 100,000 arrays opened and none closed: this must end as a logged error, not as an
        // exhausted stack.
        QTest::newRow("deep nesting") << QByteArray(100'000, '[') << 0 << true;
    }
    // Follows one file through load, save, load and save again; the order matters, as the copy is
    // made by the save that comes after a failed load.
    void badTimerFiles() {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        QFETCH(bool, logged);
        StorageService storage = makeStorage();
        writeAll(storage.timersPath(), content);

        LogCapture log;
        QCOMPARE(int(storage.loadTimers().size()), loaded);
        QCOMPARE(log.containsPrefix("Erreur lors du chargement des timers: "), logged);
        QCOMPARE(readAll(storage.timersPath()), content); // a load never touches the file

        // The next save keeps a file that failed to load beside itself, byte for byte.
        QVERIFY(storage.saveTimers(twoTimers()).ok());
        const QStringList kept = keptCopies(_root, QStringLiteral("timers.json"));
        if (logged) {
            QCOMPARE(kept, QStringList{QStringLiteral("timers.json.bad-1700000000000")});
            QCOMPARE(readAll(_root + QStringLiteral("/") + kept.front()), content);
            QVERIFY(log.contains("📁 StorageService: fichier illisible conservé sous " +
                                 (_root + QStringLiteral("/") + kept.front()).toStdString()));
        } else {
            QVERIFY(kept.isEmpty());
        }
        // Whatever the row held, the file now has the two saved timers and loads normally.
        QCOMPARE(int(storage.loadTimers().size()), 2);

        // Only the first save over the bad file keeps it.
        QVERIFY(storage.saveTimers({}).ok());
        // Still one copy after a failed load, and none after a good one.
        QCOMPARE(keptCopies(_root, QStringLiteral("timers.json")).size(), kept.size());
    }

    // A list saved before negative durations were refused keeps its timers, not those values.
    void negativeDurationsLoadAsZero() {
        StorageService storage = makeStorage();
        writeAll(storage.timersPath(),
                 R"([{"id":"a","title":"Accueil","duration_ms":-300000,"warn_yellow_ms":-1,"warn_red_ms":0},)"
                 R"({"id":"b","title":"Keynote","duration_ms":1000,"warn_yellow_ms":500,"warn_red_ms":-2}])");
        LogCapture log;
        const std::vector<Chronel> timers = storage.loadTimers();
        QCOMPARE(timers.size(), std::size_t(2));
        QCOMPARE(std::vector({timers[0].durationMs, timers[0].warnYellowMs, timers[0].warnRedMs}),
                 std::vector<std::int64_t>({0, 0, 0}));
        QCOMPARE(std::vector({timers[1].durationMs, timers[1].warnYellowMs, timers[1].warnRedMs}),
                 std::vector<std::int64_t>({1000, 500, 0}));
        // One line for each negative value, in file order. The first timer's red threshold is
        // already 0, so it is not mentioned, and comparing the whole log shows that nothing else
        // was said.
        QCOMPARE(
            log.lines(),
            std::vector<std::string>(
                {"Timer « Accueil » enregistré avec une valeur négative (clé \"duration_ms\"), ramenée à 0",
                 "Timer « Accueil » enregistré avec une valeur négative (clé \"warn_yellow_ms\"), ramenée à "
                 "0",
                 "Timer « Keynote » enregistré avec une valeur négative (clé \"warn_red_ms\"), ramenée à "
                 "0"}));
    }

    void badSettingsFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("logged");
        QTest::newRow("object") << QByteArray(R"({"blackout":true,"other":1})") << false;
        QTest::newRow("empty file") << QByteArray() << true;
        // Settings are an object, so the array that is valid for timers is an error here.
        QTest::newRow("array") << QByteArray("[]") << true;
        QTest::newRow("not JSON") << QByteArray("{\"blackout\":") << true;
        // c3 opens a two-byte sequence, but 28 cannot continue it.
        QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xc3\x28\"}") << true;
    }
    void badSettingsFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, logged);
        StorageService storage = makeStorage();
        writeAll(storage.settingsPath(), content);
        LogCapture log;
        const models::Json settings = storage.loadSettings();
        QCOMPARE(log.containsPrefix("Erreur lors du chargement des paramètres: "), logged);
        // A failed load gives empty settings; the only row that loads has keys, so the two flags
        // match in both cases.
        QCOMPARE(settings.empty(), logged);
        QVERIFY(storage.saveSettings(models::Json::object()).ok());
        QCOMPARE(keptCopies(_root, QStringLiteral("app_settings.json")).size(), logged ? 1 : 0);
    }

    void savedTimersAreOneCompactLine() {
        StorageService storage = makeStorage();
        QVERIFY(!QDir(_root).exists());
        QVERIFY(storage.saveTimers(twoTimers()).ok()); // creates the missing folder
        // Fixes the exact bytes: key order, no spaces, é as plain UTF-8. The thresholds come from
        // create(), a fifth and a twentieth of the duration: 60000 gives 12000 and 3000, 90000
        // gives 18000 and 4500.
        QCOMPARE(
            readAll(storage.timersPath()),
            QByteArray("[{\"id\":\"a\",\"title\":\"Ouverture\",\"speaker\":\"Zoé\",\"duration_ms\":60000,"
                       "\"warn_yellow_ms\":12000,\"warn_red_ms\":3000,\"notes\":\"\"},"
                       "{\"id\":\"b\",\"title\":\"Q&A \\\"live\\\"\",\"speaker\":\"\",\"duration_ms\":90000,"
                       "\"warn_yellow_ms\":18000,\"warn_red_ms\":4500,\"notes\":\"ligne 1\\nligne 2\"}]"));
        const std::vector<Chronel> loaded = storage.loadTimers();
        QCOMPARE(int(loaded.size()), 2);
        QCOMPARE(loaded[1].notes, std::string("ligne 1\nligne 2"));
        QCOMPARE(loaded[0].speaker, std::string("Zoé"));
    }

    void failedWriteKeepsTheOldFile() {
        StorageService storage = makeStorage();
        QVERIFY(storage.saveTimers(twoTimers()).ok());
        const QByteArray before = readAll(storage.timersPath());

        std::vector<Chronel> many;
        // Each timer takes over 100 bytes once saved, so 200 of them go far beyond the old file of
        // a few hundred bytes.
        for (int i = 0; i < 200; ++i) {
            many.push_back(Chronel::create({.title = "Session", .durationMs = 60'000}));
        }
        LogCapture log;
        SaveResult result;
        {
            // Ten bytes more than the old file: the write can begin but not finish. The inner
            // block lifts the limit before the checks run.
            FileSizeLimit limit(static_cast<rlim_t>(before.size() + 10));
            result = storage.saveTimers(many);
        }
        QVERIFY(!result.ok());
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde des timers: "));
        QCOMPARE(readAll(storage.timersPath()), before);
        // The old file is alone in the listing: the failed save left neither a partial file nor a
        // kept copy there.
        QCOMPARE(QDir(_root).entryList(QDir::Files), QStringList{QStringLiteral("timers.json")});
    }

    void unwritableFolderFailsTheSave() {
        // With a regular file at _root, the folder "inside" cannot be created under it, whatever
        // the user's rights.
        writeAll(_root, "a file where the folder should be");
        // Built directly rather than with makeStorage, to point below that file.
        StorageService storage(_clock, [this] { return _root + QStringLiteral("/inside"); });
        LogCapture log;
        QVERIFY(!storage.saveTimers(twoTimers()).ok());
        QVERIFY(!storage.saveSettings(models::Json::object()).ok());
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde des timers: "));
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde des paramètres: "));
        // Loads from an unusable folder stay neutral.
        QVERIFY(storage.loadTimers().empty());
    }
};

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "tst_storage_service.moc"
