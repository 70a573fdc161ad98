// Arbitrary bytes as the start of an HTTP connection: the end of the head is found at the same
// place whether the bytes are searched whole or in the pieces a connection receives them in, and
// the head parses to a request or to an error status, never to a fault.
#include "services/server/http_request.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::services;
    if (size < 1) {
        return 0;
    }
    // The first byte sets the size of the pieces.
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    const qsizetype whole = requestHeadEnd(bytes);
    qsizetype searchedUpTo = 0;
    qsizetype found = -1;
    for (qsizetype received = std::min(piece, bytes.size()); found < 0;
         received = std::min(received + piece, bytes.size())) {
        // A view of what has arrived so far, without copying it.
        found = requestHeadEnd(QByteArray::fromRawData(bytes.constData(), received), searchedUpTo);
        searchedUpTo = std::max<qsizetype>(0, received - 3);
        if (received == bytes.size()) {
            break;
        }
    }
    if (found != whole) {
        __builtin_trap();
    }

    const ParsedHead parsed = parseRequestHead(whole < 0 ? bytes : bytes.left(whole), 64);
    if (parsed.request) {
        const HttpRequest &request = *parsed.request;
        if (request.contentLength < 0 || request.contentLength > 999'999'999'999'999'999LL ||
            (request.hasTransferEncoding && request.contentLength != 0) || request.target.size() > 64 ||
            request.method.isEmpty()) {
            __builtin_trap();
        }
    } else {
        const int status = parsed.error.status;
        if (status != 400 && status != 414 && status != 501 && status != 505) {
            __builtin_trap();
        }
    }
    return 0;
}
