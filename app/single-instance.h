#pragma once
// One app per user. The first instance holds a lock in the user's runtime
// folder and listens on a local socket beside it; a later start hands its
// links (or, without links, a request to show the window) to that instance and
// ends. Only processes of the same user can reach the socket, and the instance
// checks each peer's user before it reads anything.
//
// The channel: the sender writes its messages one a line, then an empty line,
// at most `maxMessageBytes` in all, and waits for "ok" and a line feed. The
// instance drops a peer that sends more, or that has not finished its message
// within `peerDeadlineMs`.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace pellowmar {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxMessageBytes = 64 * 1024;
    static constexpr int peerDeadlineMs = 5000;

    enum class Claim {
        primary,     // this process holds the lock: it is the app
        heldElsewhere, // a live process holds it: hand over to that one
        unavailable, // no lock can be made (no runtime folder, no permission)
    };

    // `folder`: where the lock and the socket live; the user's runtime folder
    // when empty.
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens. A lock left by a process that has ended is
    // taken over. Needs the application object (the socket's notifications).
    Claim becomePrimary();

    // Hands a message of the channel to the running instance and waits for its
    // acknowledgement, for up to `timeoutMs` in all, connecting again while
    // that instance may still be starting. True once it has the message.
    bool deliver(const QByteArray& message, int timeoutMs) const;

    QString socketPath() const;
    QString lockPath() const;

signals:
    // Links and "show" requests from later starts, in the order sent.
    void received(const QStringList& messages);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace pellowmar
