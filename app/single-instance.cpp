#include "app/single-instance.h"

#include "base/file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace pellowmar {

namespace {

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

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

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

QString SingleInstance::lockPath() const
{
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(QStringLiteral("pellowmar-app.lock"));
}

SingleInstance::Claim SingleInstance::becomePrimary()
{
    if (lock_)
        return Claim::primary;
    if (folder_.isEmpty())
        return Claim::unavailable;
    // QLockFile reads a lock it finds the blocking way, and a FIFO in its
    // place would hold this start for good: anything but a regular file is
    // no lock that can be made.
    if (!isAbsentOrRegularFile(lockPath().toStdString())) {
        qWarning("single instance: %s is not a lock file", qPrintable(lockPath()));
        return Claim::unavailable;
    }
    auto lock = std::make_unique<QLockFile>(lockPath());
    // The lock holds for the life of the process, however long; a lock left
    // by a process that has ended is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return Claim::heldElsewhere;
        qWarning("single instance: cannot make the lock %s (error %d)", qPrintable(lockPath()), int(lock->error()));
        return Claim::unavailable;
    }
    lock_ = std::move(lock);
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        // Still the only instance: later starts find the lock, and fail to
        // hand over rather than start a second app.
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socketPath()),
            qPrintable(server_->errorString()));
        return Claim::primary;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::primary;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            drop(socket);
            continue;
        }
        // A peer that never finishes its message does not keep its
        // connection.
        QTimer::singleShot(peerDeadlineMs, socket, [socket] {
            qWarning("single instance: a peer did not finish its message in time");
            drop(socket);
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    // The messages, one a line, end with an empty line.
    const QByteArray pending = socket->peek(maxMessageBytes);
    const qsizetype end = pending.startsWith('\n') ? 0 : pending.indexOf("\n\n");
    if (end < 0) {
        if (socket->bytesAvailable() >= maxMessageBytes) {
            qWarning("single instance: a peer sent more than a message may hold");
            drop(socket);
        }
        return;
    }
    socket->read(end + (end == 0 ? 1 : 2));
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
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

bool SingleInstance::deliver(const QByteArray& message, int timeoutMs) const
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(remaining())) {
            socket.write(message);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remaining())) {
            }
            while (!socket.canReadLine() && socket.waitForReadyRead(remaining())) {
            }
            // Connected, the instance either answered, dropped the message or
            // let the time pass: this attempt is over.
            return socket.canReadLine() && socket.readLine() == "ok\n";
        }
        // Nobody listens yet: the instance may still be starting.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

} // namespace pellowmar
