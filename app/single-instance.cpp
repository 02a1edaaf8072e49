#include "app/single-instance.h"

#include "app/app-links.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace pellowmar {

namespace {

constexpr qsizetype maxMessageBytes = 64 * 1024;

// The user behind a connection, from the kernel's credentials of the peer.
bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QStringList forwardedMessages(const QStringList& links)
{
    return links.isEmpty() ? QStringList {QString::fromLatin1(showRequest.data(), qsizetype(showRequest.size()))}
                           : links;
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const
{
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(QStringLiteral("pellowmar-app.sock"));
}

bool SingleInstance::becomePrimary()
{
    if (folder_.isEmpty())
        return false;
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("pellowmar-app.lock")));
    // The lock holds for the life of the process; a lock left by a process that
    // died is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socketPath()),
            qPrintable(server_->errorString()));
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > maxMessageBytes) {
        socket->abort();
        return;
    }
    // The messages, one a line, end with an empty line.
    const QByteArray pending = socket->peek(maxMessageBytes);
    const qsizetype end = pending.startsWith('\n') ? 0 : pending.indexOf("\n\n");
    if (end < 0)
        return;
    socket->read(end + (end == 0 ? 1 : 2));
    QStringList messages;
    for (const QByteArray& line : pending.left(end).split('\n')) {
        if (!line.isEmpty())
            messages.append(QString::fromUtf8(line));
    }
    socket->write("ok\n");
    socket->disconnectFromServer();
    if (!messages.isEmpty())
        emit received(messages);
}

bool SingleInstance::forward(const QStringList& messages, int timeoutMs) const
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    QByteArray payload;
    for (const QString& message : messages) {
        // A line feed would split a message in two.
        if (!message.contains(u'\n') && !message.contains(u'\r'))
            payload += message.toUtf8() + '\n';
    }
    payload += '\n';
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(payload);
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            }
            if (socket.canReadLine() && socket.readLine() == "ok\n")
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

} // namespace pellowmar
