#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::bench {

// Many connections to a server on loopback, as plain non-blocking sockets on one epoll, so the
// figures measured are the server's and not those of a heavy client.
class LoopbackClient {
public:
    struct Connection {
        int fd{-1};
        bool open{};
        std::string input{};
    };

    LoopbackClient();
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient &) = delete;
    LoopbackClient &operator=(const LoopbackClient &) = delete;

    // Starts a connection and gives its index. Each comes from an address of its own (127.0.1.0
    // onwards), as the screens of a venue do: the server gives one address only a share of its
    // connections.
    int connectTo(quint16 port);
    // Reads commands from standard input too (see run).
    void watchInput();
    void send(int index, const std::string &bytes);
    Connection &connection(int index);

    // Runs until stop(): onOpen(index) once a connection is established, onData(index) with the
    // bytes in connection(index).input, onInput(text) for what arrives on standard input ("quit"
    // when it closes), and onInput("") each timeoutMs without events when timeoutMs >= 0.
    void run(const std::function<void(int)> &onOpen, const std::function<void(int)> &onData,
             const std::function<void(const std::string &)> &onInput, int timeoutMs = -1);
    void stop();

private:
    static constexpr std::uint32_t inputTag = 0xffffffffU;
    int _epoll;
    std::vector<Connection> _connections;
    bool _stopped = false;
};

// What a display sends once connected, to be upgraded to the state stream.
inline constexpr std::string_view displayUpgradeRequest =
    "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// Takes from a display's input the answer to its upgrade (until `upgraded`), then each whole text
// message, handed to onText; what is left is an incomplete frame. Server frames are unmasked.
void takeDisplayMessages(std::string &input, bool &upgraded,
                         const std::function<void(std::string_view)> &onText);

} // namespace chronel::bench
