/*
 * Serves a local socket: once a whole line has arrived, it drops all that was read and writes the
 * fixed answer with a newline, or nothing when the answer is empty.
 */
#include "tests/app/fake-widget-host.h"

#include <QLocalSocket>

namespace pellowmar::test {

FakeWidgetHost::FakeWidgetHost(const QString& socketPath, QByteArray answer)
    : answer_(std::move(answer))
{
    // Clears a leftover socket at that path so that listen can bind it.
    QLocalServer::removeServer(socketPath);
    server_.listen(socketPath);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                socket->readAll();
                if (!answer_.isEmpty())
                    socket->write(answer_ + '\n');
            });
        }
    });
}

} // namespace pellowmar::test
