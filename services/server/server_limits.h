#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace chronel::services {

// Bounds on what one client can make the viewer server hold. Displays and browsers are on an
// open network, so every input is capped.
struct ServerLimits {
    // Bytes of one HTTP request (head and body); a longer head is answered 431, a longer body 413.
    qint64 maxRequestBytes = 64 * 1024;
    // Bytes of a request target (path and query); a longer one is answered 414.
    qint64 maxTargetBytes = 8 * 1024;
    // A request (head and body) must arrive whole within this time from the connection or from
    // the end of the previous answer, however slowly its bytes trickle; otherwise the connection
    // is closed. Idle keep-alive connections end the same way.
    int requestTimeoutMs = 10'000;
    // An HTTP connection whose client neither sends nor takes anything for this long is closed
    // (upgraded connections excepted): an answer the client leaves unread does not keep it open.
    int idleTimeoutMs = 20'000;
    // A hosted file is sent this much at a time, the next part read from disk only once the system
    // has taken the last: a client that does not read holds at most this much of it here.
    qint64 fileChunkBytes = 32 * 1024;
    // A larger incoming WebSocket message closes that connection.
    qint64 maxIncomingMessageBytes = 64 * 1024;
    // A display whose unsent data passes this is disconnected; its page reconnects by itself.
    qint64 maxPendingBytesPerDisplay = 4 * 1024 * 1024;
    // HTTP connections at once (page, status and image requests, handshakes on their way). When
    // they are all open, a newcomer always takes the place of one: the client that has kept the
    // server waiting longest, whether for a first request or for taking an answer (a second
    // without taking anything counts as not reading); failing that, the oldest idle keep-alive
    // client; failing that, the answer its client took from longest ago.
    std::size_t maxHttpConnections = 1000;
    // HTTP connections from one address at once; more from it are closed as they come, so one
    // client cannot fill the table.
    std::size_t maxHttpConnectionsPerAddress = 250;
    // Displays at once. When they are all there, a newcomer takes the place of the oldest that
    // has not said hello; failing that, it is answered 503 and its page tries again later.
    std::size_t maxDisplays = 2000;
    // Displays from one address at once, counted apart from HTTP; one more is answered 503. A
    // quarter of the table: a display wall on one machine or a guest network behind one router
    // fits, and it takes four addresses to fill the table.
    std::size_t maxDisplaysPerAddress = 500;
    // A display must say hello (or authenticate as a controller) within this time of its
    // handshake, or it is closed. Room for a slow TV browser.
    int displayHelloTimeoutMs = 10'000;
    // The project's display page (lean form) sends its metrics every second; once it has said
    // hello, silence this long closes it (its page reconnects by itself). Twice the minute to
    // which a browser may slow the timers of a hidden page. Other clients may stay silent after
    // their hello.
    int displaySilenceTimeoutMs = 120'000;
    // Body of one remote command (POST /api/v1/<command>); larger ones are answered 413 unread.
    qint64 maxCommandBodyBytes = 4 * 1024;
    // Body of one edit of the show API (a timer, the settings, the look); larger ones are answered
    // 413 unread.
    qint64 maxEditBodyBytes = 32 * 1024;
    // Body of a timer list sent to the show API's import: a few thousand timers.
    qint64 maxImportBodyBytes = 4 * 1024 * 1024;
    // The automations, read and written whole: a full set of rules with their bodies.
    qint64 maxAutomationsBodyBytes = 1024 * 1024;
    // Remote commands one sender may give per second, over HTTP and WebSocket together; past that
    // they are answered 429. Far above what a person at a button panel can press.
    int maxRemoteCommandsPerSecond = 50;
    // Messages one display may send within any window of displayMessageWindowMs (twenty a second,
    // with room for a burst); one more closes its connection. The page sends a hello, a metrics
    // message a second and a resync after a missed change. Controllers are held by the limit on
    // remote commands instead.
    int maxDisplayMessagesPerWindow = 40;
    std::int64_t displayMessageWindowMs = 2'000;
    // Messages that are no JSON object (or binary ones) a display may send before its connection
    // is closed.
    int maxInvalidDisplayMessages = 5;
    // A display's request for the whole state (resync, hello) is answered at most once in this
    // time; one asked sooner is answered when the time is up, with the state of that moment.
    int wholeStateAnswerIntervalMs = 1'000;
};

} // namespace chronel::services
