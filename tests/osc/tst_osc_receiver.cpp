/*
 * Drives an OscReceiver over real UDP sockets on loopback and checks which commands it emits, what
 * it logs and how it reports its own state. Datagrams go out through liblo or, when they must be
 * malformed, through a raw socket; accepted ones come back as commandReceived signals recorded by
 * a spy. The receiver shares its token store, failure limiter and manual clock with the test,
 * which can therefore regenerate the token or let a blocking window pass without sleeping. All of
 * these but the clock are rebuilt for each test.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "osc_datagrams.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/osc_drop_log.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::models::RemoteCommand;
using chronel::models::RemoteCommandKind;
using chronel::services::AuthRateLimiter;
using chronel::services::OscDropLog;
using chronel::services::OscReceiver;
using chronel::services::RemoteTokenStore;
using chronel::tests::OscBuilder;

// Lets QVariant hold a RemoteCommand, which the spy's recorded arguments and
// value<RemoteCommand>() depend on.
Q_DECLARE_METATYPE(chronel::models::RemoteCommand)

namespace {

// Names the kind of token a row sends and not its value: Qt Test runs the _data function before
// init(), when the token store does not exist yet.
enum class Token { none, wrong, old, right };

int countPrefix(const LogCapture &log, std::string_view prefix) {
    int count = 0;
    for (const std::string &line : log.lines()) {
        count += line.starts_with(prefix) ? 1 : 0;
    }
    return count;
}

} // namespace

// Needed for Token to be the type of a test data column.
Q_DECLARE_METATYPE(Token)

class OscReceiverTest : public QObject {
    Q_OBJECT

private:
    // The clock is a plain member and is not reset, so its time carries over from test to test.
    // Declared first, it is also destroyed last, after the objects built on it.
    ManualClock _clock;
    std::unique_ptr<RemoteTokenStore> _tokens;
    std::unique_ptr<AuthRateLimiter> _limiter;
    std::unique_ptr<OscReceiver> _receiver;
    std::unique_ptr<QSignalSpy> _commands;

    // init() listens on port 0, which lets the system pick a free port; this returns the one it
    // picked.
    quint16 port() const { return _receiver->localPort(); }

    // Sent the way a controller does: liblo's client, to this machine's loopback only.
    void send(const OscBuilder &message) {
        lo_address address = lo_address_new("127.0.0.1", QByteArray::number(port()).constData());
        QVERIFY(lo_send_message(address, message.path().c_str(), message.message()) >= 0);
        lo_address_free(address);
    }
    // Sends the bytes exactly as given, for datagrams that are cut short or otherwise malformed.
    void sendRaw(const QByteArray &datagram) {
        QUdpSocket sender;
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port());
    }
    // Reads the token at the time of the call, so a message built after regenerate() carries the
    // new one.
    OscBuilder start() const {
        return std::move(OscBuilder("/chronel/start").text(qPrintable(_tokens->token())));
    }
    // Everything sent before it has been read once this arrives: one sender, in order, on loopback.
    void waitForCommands(int count) { QTRY_COMPARE(_commands->count(), count); }
    // Refused datagrams are counted too, so this is the wait to use when no command is expected.
    void waitForDatagrams(quint64 count) { QTRY_COMPARE(_receiver->datagramCount(), count); }

private slots:
    // The signal's custom argument type must be registered before a QSignalSpy can record it.
    void initTestCase() { qRegisterMetaType<RemoteCommand>(); }

    void init() {
        _tokens = std::make_unique<RemoteTokenStore>();
        _limiter = std::make_unique<AuthRateLimiter>(_clock);
        _receiver = std::make_unique<OscReceiver>(_clock, *_tokens, *_limiter);
        _commands = std::make_unique<QSignalSpy>(_receiver.get(), &OscReceiver::commandReceived);
        QVERIFY(_receiver->listen(QStringLiteral("127.0.0.1"), 0));
    }

    // The reverse of init(): the spy watches the receiver, and the receiver was given the limiter
    // and the token store, so those go last.
    void cleanup() {
        _commands.reset();
        _receiver.reset();
        _limiter.reset();
        _tokens.reset();
    }

    void commandsArriveParsed() {
        send(OscBuilder("/chronel/addtime").text(qPrintable(_tokens->token())).integer(60000));
        send(OscBuilder("/chronel/message")
                 .text(qPrintable(_tokens->token()))
                 .text("Conclure")
                 .text("orange"));
        waitForCommands(2);
        const auto addTime = _commands->at(0).at(0).value<RemoteCommand>();
        QCOMPARE(addTime.kind, RemoteCommandKind::AddTime);
        QCOMPARE(addTime.ms, 60000);
        // The signal's second argument is the sender's address as text.
        QCOMPARE(_commands->at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
        const auto message = _commands->at(1).at(0).value<RemoteCommand>();
        QCOMPARE(message.kind, RemoteCommandKind::Message);
        QCOMPARE(message.text, std::string("Conclure"));
        QCOMPARE(message.color, chronel::models::MessageColor::orange);
    }

    void authentication_data() {
        QTest::addColumn<Token>("token");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no token") << Token::none << false;
        QTest::newRow("wrong token") << Token::wrong << false;
        QTest::newRow("old token after regeneration") << Token::old << false;
        QTest::newRow("right token") << Token::right << true;
    }

    void authentication() {
        QFETCH(Token, token);
        QFETCH(bool, accepted);
        // Taken before any regeneration; in the other rows it stays equal to the current token.
        const QString old = _tokens->token();
        if (token == Token::old) {
            _tokens->regenerate();
        }
        OscBuilder message("/chronel/next");
        if (token == Token::wrong) {
            message.text("00000000000000000000000000000000");
        } else if (token == Token::old) {
            message.text(qPrintable(old));
        } else if (token == Token::right) {
            message.text(qPrintable(_tokens->token()));
        }
        LogCapture log;
        send(message);
        // A valid command sent last acts as a marker: once it arrives, the message under test has
        // been dealt with. A refused row therefore ends with one command, an accepted one with
        // two.
        send(start());
        waitForCommands(accepted ? 2 : 1);
        QCOMPARE(log.count("⚠️ Télécommande: authentification refusée pour 127.0.0.1"),
                 accepted ? 0 : 1);
        // Neither the replaced token nor the current one may show up in the log, whatever the
        // outcome.
        for (const std::string &line : log.lines()) {
            QVERIFY(!QString::fromStdString(line).contains(old));
            QVERIFY(!QString::fromStdString(line).contains(_tokens->token()));
        }
    }

    void repeatedFailuresBlockTheSenderForAMinute() {
        LogCapture log;
        // The literal 10 has to stay equal to AuthRateLimiter::maxFailures, the number of failures
        // after which a sender is blocked.
        for (int i = 0; i < 10; ++i) {
            send(OscBuilder("/chronel/start").text("mauvais"));
        }
        // Carries the right token and is dropped all the same: a blocked sender is turned away
        // before its token counts.
        send(start());
        send(OscBuilder("/chronel/next").text("mauvais"));
        // Ten failures and two messages sent while blocked. None of them yields a command, so the
        // datagram count is all there is to wait for.
        waitForDatagrams(12);
        QCOMPARE(_commands->count(), 0);
        // Still ten, not eleven: the wrong token sent while blocked is logged as an ignored
        // packet, not as another failed authentication.
        QCOMPARE(log.count("⚠️ Télécommande: authentification refusée pour 127.0.0.1"), 10);
        QCOMPARE(log.count("OSC: paquet ignoré de 127.0.0.1 (trop d'échecs d'authentification)"), 2);

        // The manual clock stood still during the failures, so all ten leave the window together.
        _clock.advance(chronel::services::AuthRateLimiter::windowMs);
        send(start());
        waitForCommands(1);
    }

    void badPacketsChangeNothingAndLogBoundedly() {
        const QByteArray token = _tokens->token().toUtf8();
        QByteArray truncated = start().bytes();
        // A 32-character token takes 36 bytes with its terminator and padding. Removing the last
        // four leaves the text unterminated, so the datagram cannot be decoded.
        truncated.chop(4);
        // Eight ways to be refused after or before the token is read. Those that decode carry the
        // right token, so they do not count as failed authentications; otherwise the sender would
        // be blocked and the start() below would not get through.
        const QList<QByteArray> bad{
            truncated,
            OscBuilder("/chronel/addtime").text(token.constData()).text("60000").bytes(),
            OscBuilder("/chronel/addtime")
                .text(token.constData())
                .integer64(std::numeric_limits<long long>::max())
                .bytes(),
            OscBuilder("/chronel/select").text(token.constData()).real64(1e300).bytes(),
            OscBuilder("/chronel/message").text(token.constData()).text("caf\xc3").bytes(),
            OscBuilder("/chronel/message")
                .text(token.constData())
                .text(QByteArray(9000, 'a').constData())
                .bytes(),
            OscBuilder("/chronel/explode").text(token.constData()).bytes(),
            OscBuilder("/chronel/start").text(token.constData()).blob().bytes(),
        };
        LogCapture log;
        for (int round = 0; round < 3; ++round) {
            for (const QByteArray &datagram : bad) {
                sendRaw(datagram);
            }
        }
        send(start());
        waitForCommands(1);
        // 24 refusals produce only the permitted number of lines, and the accepted start() adds
        // none with this prefix.
        QCOMPARE(countPrefix(log, "OSC: "), OscDropLog::maxLinesPerWindow);

        _clock.advance(OscDropLog::windowMs);
        // One more refusal in the new window, so that the summary of the previous one is due.
        sendRaw(bad.front());
        send(start());
        waitForCommands(2);
        // Eight datagrams in three rounds make 24, less the lines that were written. The packet
        // sent in the new window is not part of this number.
        const int unlogged = int(bad.size()) * 3 - OscDropLog::maxLinesPerWindow;
        QVERIFY(log.contains(
            QStringLiteral("OSC: %1 autres paquets rejetés non journalisés").arg(unlogged).toStdString()));
    }

    void aClosedReceiverHearsNothing() {
        const quint16 bound = port();
        _receiver->close();
        QVERIFY(!_receiver->isListening());
        QUdpSocket sender;
        sender.writeDatagram(start().bytes(), QHostAddress::LocalHost, bound);
        QCoreApplication::processEvents();
        // Listening again on the same port number also shows that close() released it.
        QVERIFY(_receiver->listen(QStringLiteral("127.0.0.1"), bound));
        send(start());
        waitForCommands(1);
    }

    void aBusyPortIsReported() {
        QUdpSocket holder;
        // DontShareAddress keeps any other socket from binding this port, so the receiver's
        // attempt has to fail.
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
        QSignalSpy status(_receiver.get(), &OscReceiver::statusChanged);
        LogCapture log;
        QVERIFY(!_receiver->listen(QStringLiteral("127.0.0.1"), holder.localPort()));
        // The receiver was already listening since init(). A failed listen() leaves it closed and
        // does not fall back to the earlier port.
        QVERIFY(!_receiver->isListening());
        const QString expected = QStringLiteral("Port UDP %1 déjà utilisé").arg(holder.localPort());
        QCOMPARE(_receiver->errorText(), expected);
        QVERIFY(log.contains(("❌ OSC: écoute impossible: " + expected).toStdString()));
        QVERIFY(status.count() >= 1);
        // A successful listen() must also clear the error text left by the failed one.
        QVERIFY(_receiver->listen(QStringLiteral("127.0.0.1"), 0));
        QVERIFY(_receiver->errorText().isEmpty());
    }
};

// Provides a QCoreApplication, whose event loop the sockets need, without requiring a display.
QTEST_GUILESS_MAIN(OscReceiverTest)
#include "tst_osc_receiver.moc"
