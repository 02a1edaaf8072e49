#pragma once
// One app per user. The first instance holds a lock in the user's runtime
// folder and listens on a local socket beside it; a later start hands its
// links (or, without links, a request to show the window) to that instance and
// ends. Only processes of the same user can reach the socket, and the instance
// checks each peer's user before it reads anything.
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
    // `folder`: where the lock and the socket live; the user's runtime folder
    // when empty.
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens; false when another instance holds it (or
    // there is no place for the lock), and this process should forward.
    bool becomePrimary();

    // Hands the messages to the running instance and waits for its
    // acknowledgement, trying for up to `timeoutMs` while that instance may
    // still be starting. True once it has them.
    bool forward(const QStringList& messages, int timeoutMs = 3000) const;

    QString socketPath() const;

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

// What a later start sends: its links, or "show" when it has none.
QStringList forwardedMessages(const QStringList& links);

} // namespace pellowmar
