#pragma once

#include <QTcpServer>

#include <functional>

namespace chronel::services {

// The listening socket: hands every accepted connection over as its bare descriptor, which the
// receiver then owns.
class ConnectionListener : public QTcpServer {
    Q_OBJECT
public:
    using Accept = std::function<void(int descriptor)>;
    explicit ConnectionListener(Accept accept, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Accept _accept;
};

// Lets the process open as many descriptors as the system allows it, so that the connection caps
// can be reached (the usual first limit is 1,024).
void raiseOpenFileLimit();

} // namespace chronel::services
