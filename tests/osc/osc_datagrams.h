/*
 * Builds OSC datagrams for tests, with liblo doing the encoding of messages. Arguments are
 * appended in call order, and the setters return the builder so that calls can be chained. The
 * result is taken either as raw bytes, which oscBundle() can wrap, or as the liblo message with
 * its path, for sending through liblo.
 */
#pragma once

#include <QByteArray>

#include <lo/lo.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace chronel::tests {

// An OSC message as liblo writes it, for tests that send or take apart datagrams.
class OscBuilder {
public:
    explicit OscBuilder(std::string path)
        : _path(std::move(path)), _message(lo_message_new(), &lo_message_free) {}
    OscBuilder &text(const char *value) {
        lo_message_add_string(_message.get(), value);
        return *this;
    }
    OscBuilder &integer(int value) {
        lo_message_add_int32(_message.get(), value);
        return *this;
    }
    OscBuilder &integer64(long long value) {
        lo_message_add_int64(_message.get(), value);
        return *this;
    }
    OscBuilder &real(float value) {
        lo_message_add_float(_message.get(), value);
        return *this;
    }
    OscBuilder &real64(double value) {
        lo_message_add_double(_message.get(), value);
        return *this;
    }
    OscBuilder &boolean(bool value) {
        value ? lo_message_add_true(_message.get()) : lo_message_add_false(_message.get());
        return *this;
    }
    OscBuilder &nil() {
        lo_message_add_nil(_message.get());
        return *this;
    }
    OscBuilder &blob() {
        const char data[4] = {1, 2, 3, 4};
        lo_blob value = lo_blob_new(sizeof data, data);
        lo_message_add_blob(_message.get(), value);
        lo_blob_free(value);
        return *this;
    }
    [[nodiscard]] QByteArray bytes() const {
        std::size_t size = 0;
        // Given no buffer, liblo allocates one that the caller must free. The QByteArray copies it
        // first, so the returned bytes outlive it.
        void *data = lo_message_serialise(_message.get(), _path.c_str(), nullptr, &size);
        QByteArray result(static_cast<const char *>(data), qsizetype(size));
        free(data);
        return result;
    }
    // The builder keeps ownership: the handle is valid while the builder lives and must not be
    // freed by the caller.
    [[nodiscard]] lo_message message() const { return _message.get(); }
    [[nodiscard]] const std::string &path() const { return _path; }

private:
    std::string _path;
    std::unique_ptr<std::remove_pointer_t<lo_message>, decltype(&lo_message_free)> _message;
};

// A bundle of the given elements (messages or bundles), with an immediate time tag.
inline QByteArray oscBundle(std::initializer_list<QByteArray> elements) {
    // The explicit length is needed because the literal contains zero bytes, at the first of which
    // a plain C string would end.
    QByteArray bundle("#bundle\0\0\0\0\0\0\0\0\1", 16);
    for (const QByteArray &element : elements) {
        const quint32 size = quint32(element.size());
        // OSC puts the size before the element, high byte first: 300 becomes 0, 0, 1, 44.
        const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        bundle.append(header, 4).append(element);
    }
    return bundle;
}

} // namespace chronel::tests
