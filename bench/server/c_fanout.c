/* The floor of bench_server: one thread write()s the same frame to each socket, nothing else.
 * Displays get a fixed handshake answer (the benchmark's displays do not check its key) and the
 * state; on each "change <n>" line of stdin the state marked with n and the monotonic time is
 * framed once and written to every display. Prints "port <p>" once listening and
 * "cpu <microseconds>" on "cpu". Listens on 127.0.0.1 only. */
#define _GNU_SOURCE
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* The state's text on either side of the mark, and the one buffer that each build() overwrites.
   The frame has room for both halves, the mark and the 4 header bytes. */
static char before[65536], after[65536], frame[140000];
static int displays[65536], count;

/* Fills frame and returns its size. The first byte marks a complete text message; server frames
   carry no mask. */
static size_t build(const char *mark) {
    size_t length = strlen(before) + strlen(mark) + strlen(after), at = 0;
    frame[at++] = (char)0x81;
    if (length < 126) {
        frame[at++] = (char)length;
    } else {
        /* 126 announces a length in two bytes, high byte first: 2500 is sent as 9 and 196. The
           payload must therefore stay below 65536 bytes. */
        frame[at++] = 126;
        frame[at++] = (char)(length >> 8);
        frame[at++] = (char)(length & 0xff);
    }
    at += (size_t)sprintf(frame + at, "%s%s%s", before, mark, after);
    return at;
}

/* A write may take only part of the bytes, so the loop goes on from where it stopped. A result of
   0 or less drops the rest. */
static void sendAll(int fd, const char *bytes, size_t size) {
    while (size > 0) {
        ssize_t sent = write(fd, bytes, size);
        if (sent <= 0) {
            return;
        }
        bytes += sent;
        size -= (size_t)sent;
    }
}

int main(int argc, char **argv) {
    FILE *file = fopen(argv[1], "r");
    static char template[131072];
    size_t size = file ? fread(template, 1, sizeof template - 1, file) : 0;
    char *mark = strstr(template, "@MARK@");
    if (argc < 3 || mark == NULL) {
        return 1;
    }
    template[size] = 0;
    *mark = 0;
    /* The mark's first character is now zero, so this copy ends there; the next starts past its 6
       characters. */
    strcpy(before, template);
    strcpy(after, mark + 6);

    int listener = socket(AF_INET, SOCK_STREAM, 0), one = 1;
    /* The benchmark starts this program once per round on the same port, which connections of the
       previous round may still hold in TIME_WAIT. */
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((unsigned short)atoi(argv[2])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (bind(listener, (struct sockaddr *)&address, sizeof address) != 0 || listen(listener, 1024) != 0) {
        return 1;
    }
    printf("port %s\n", argv[2]);
    /* Output to a pipe is buffered, and the benchmark waits for this line. */
    fflush(stdout);

    struct pollfd watched[2] = {{.fd = listener, .events = POLLIN}, {.fd = STDIN_FILENO, .events = POLLIN}};
    char line[256], request[4096];
    while (poll(watched, 2, -1) > 0) {
        if (watched[0].revents & POLLIN) {
            int fd = accept(listener, NULL, NULL);
            /* Without it, a small frame could be held back until the previous one is acknowledged. */
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (read(fd, request, sizeof request) > 0 && count < 65536) {
                static const char answer[] = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                             "Connection: Upgrade\r\nSec-WebSocket-Accept: x\r\n\r\n";
                sendAll(fd, answer, sizeof answer - 1);
                sendAll(fd, frame, build("bench#0#0#"));
                /* Added only after the answer and first state, so no change can precede them. */
                displays[count++] = fd;
            }
        }
        /* A closed pipe also wakes the poll; read then returns 0 and the program ends with its
           parent. */
        if (watched[1].revents & (POLLIN | POLLHUP)) {
            ssize_t got = read(STDIN_FILENO, line, sizeof line - 1);
            if (got <= 0) {
                return 0;
            }
            line[got] = 0;
            /* One read may bring several commands. */
            for (char *command = strtok(line, "\n"); command != NULL; command = strtok(NULL, "\n")) {
                if (strncmp(command, "change ", 7) == 0) {
                    struct timespec now;
                    /* Taken before framing, so the latency includes build() and the writes. */
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    char marked[128];
                    snprintf(marked, sizeof marked, "bench#%d#%lld#", atoi(command + 7),
                             (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
                    size_t length = build(marked);
                    for (int i = 0; i < count; ++i) {
                        sendAll(displays[i], frame, length);
                    }
                } else if (strncmp(command, "cpu", 3) == 0) {
                    struct rusage usage;
                    getrusage(RUSAGE_SELF, &usage);
                    /* User and system time together: 1.25 s and 0.05 s print as 1300000. */
                    printf("cpu %lld\n", (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                                             usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
                    fflush(stdout);
                }
            }
        }
    }
    return 0;
}
