/*
 * Drives many TCP connections and standard input from one epoll loop, and cuts WebSocket frames
 * out of what arrives. Connections and input are registered first; run then hands events to its
 * callbacks until stop. A socket's epoll tag is its index in _connections, which leads an event to
 * its connection. Received bytes gather in that connection's input, from which takeDisplayMessages
 * removes what it has used.
 */
#include "bench/common/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chronel::bench {

LoopbackClient::LoopbackClient() : _epoll(epoll_create1(0)) {}

LoopbackClient::~LoopbackClient() {
    for (const Connection &connection : _connections) {
        close(connection.fd);
    }
    close(_epoll);
}

int LoopbackClient::connectTo(quint16 port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 0x100 + static_cast<std::uint32_t>(_connections.size()));
    bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int index = static_cast<int>(_connections.size());
    _connections.push_back({.fd = fd});
    // The socket is non-blocking, so connect returns before the handshake is over; EPOLLOUT tells
    // when it is.
    epoll_event event{.events = EPOLLIN | EPOLLOUT, .data = {.u32 = static_cast<std::uint32_t>(index)}};
    epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event);
    return index;
}

void LoopbackClient::watchInput() {
    epoll_event event{.events = EPOLLIN, .data = {.u32 = inputTag}};
    epoll_ctl(_epoll, EPOLL_CTL_ADD, STDIN_FILENO, &event);
}

void LoopbackClient::send(int index, const std::string &bytes) {
    // MSG_NOSIGNAL makes a closed peer an error result instead of a SIGPIPE that would end the
    // process.
    const ssize_t sent =
        ::send(_connections[static_cast<std::size_t>(index)].fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)sent; // requests are small: they go in one call or the connection is gone
}

LoopbackClient::Connection &LoopbackClient::connection(int index) {
    return _connections[static_cast<std::size_t>(index)];
}

void LoopbackClient::run(const std::function<void(int)> &onOpen, const std::function<void(int)> &onData,
                         const std::function<void(const std::string &)> &onInput, int timeoutMs) {
    std::vector<epoll_event> events(256);
    std::vector<char> buffer(64 * 1024);
    while (!_stopped) {
        const int ready = epoll_wait(_epoll, events.data(), static_cast<int>(events.size()), timeoutMs);
        // An interrupted wait gives -1: it is no time-out, the loop below handles nothing, and the
        // wait starts again.
        if (ready == 0 && timeoutMs >= 0) {
            onInput({});
        }
        for (int i = 0; i < ready; ++i) {
            const epoll_event &event = events[static_cast<std::size_t>(i)];
            const std::uint32_t tag = event.data.u32;
            if (tag == inputTag) {
                const ssize_t size = read(STDIN_FILENO, buffer.data(), buffer.size());
                // One read may hold several commands, so onInput should search the text rather
                // than compare it whole.
                onInput(size > 0 ? std::string(buffer.data(), static_cast<std::size_t>(size))
                                 : std::string("quit"));
                continue;
            }
            // This reference is used again after onOpen, so onOpen must not call connectTo, which
            // may move the vector's elements.
            Connection &connection = _connections[tag];
            if (!connection.open && (event.events & EPOLLOUT) != 0) {
                connection.open = true;
                epoll_event input{.events = EPOLLIN, .data = {.u32 = tag}};
                // An idle connected socket is nearly always writable; still watching EPOLLOUT
                // would make each epoll_wait return at once and burn CPU.
                epoll_ctl(_epoll, EPOLL_CTL_MOD, connection.fd, &input);
                onOpen(static_cast<int>(tag));
            }
            if ((event.events & EPOLLIN) != 0) {
                ssize_t size = 0;
                // Reads until the socket has no more to give, so onData sees all of it in one
                // call.
                while ((size = recv(connection.fd, buffer.data(), buffer.size(), 0)) > 0) {
                    connection.input.append(buffer.data(), static_cast<std::size_t>(size));
                }
                onData(static_cast<int>(tag));
            }
        }
    }
}

void LoopbackClient::stop() {
    // The flag is read between batches, so events already fetched are still delivered. It is not
    // reset: a later run returns at once.
    _stopped = true;
}

void takeDisplayMessages(std::string &input, bool &upgraded,
                         const std::function<void(std::string_view)> &onText) {
    if (!upgraded) {
        const std::size_t end = input.find("\r\n\r\n");
        if (end == std::string::npos) {
            return;
        }
        upgraded = true;
        // Bytes after the blank line already belong to the first frames and must stay.
        input.erase(0, end + 4);
    }
    std::size_t offset = 0;
    while (input.size() - offset >= 2) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(input.data() + offset);
        std::size_t header = 2;
        // Up to 125 this is the length itself; 126 and 127 say that it follows in 2 or 8 bytes,
        // high byte first. Bytes 126, 1, 44 give 1 * 256 + 44 = 300 with a header of 4.
        std::uint64_t length = bytes[1] & 0x7fU;
        if (length == 126) {
            header = 4;
            if (input.size() - offset < header) {
                break;
            }
            length = (std::uint64_t(bytes[2]) << 8) | bytes[3];
        } else if (length == 127) {
            header = 10;
            if (input.size() - offset < header) {
                break;
            }
            length = 0;
            for (int b = 2; b < 10; ++b) {
                length = (length << 8) | bytes[b];
            }
        }
        if (input.size() - offset < header + length) {
            break;
        }
        // Opcode 1 is text; frames of other kinds are stepped over by their length.
        if ((bytes[0] & 0x0fU) == 0x1U) {
            // The view points into input, so onText must copy what it keeps and must not change
            // input.
            onText(std::string_view(input).substr(offset + header, length));
        }
        offset += header + length;
    }
    // One erase after the loop saves moving the remaining bytes once per frame.
    input.erase(0, offset);
}

} // namespace chronel::bench
