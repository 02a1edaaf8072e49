/*
 * Moves the host's socket file aside and listens at its old path, so each app connection reaches
 * serve, which opens its own socket to the moved host. Whole lines from the app go on to the host
 * and the host's bytes come back unchanged. The exception is a reloadAllTimelines request while
 * refusing_ is set, which the proxy answers itself with an error line. If the rename fails,
 * nothing listens. The destructor closes the server and renames the host's socket back.
 */
#include "tests/app/refusing-host-proxy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace pellowmar::test {

RefusingHostProxy::RefusingHostProxy(QString socketPath)
    : path_(std::move(socketPath))
    , hostPath_(path_ + QStringLiteral(".behind-proxy"))
{
    // A listening socket keeps listening under its new name.
    if (!QFile::rename(path_, hostPath_))
        return;
    server_.listen(path_);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* app = server_.nextPendingConnection())
            serve(app);
    });
}

RefusingHostProxy::~RefusingHostProxy()
{
    server_.close();
    QFile::remove(path_);
    QFile::rename(hostPath_, path_);
}

void RefusingHostProxy::serve(QLocalSocket* app)
{
    // Parented to app, so it is deleted with app once app disconnects.
    auto* host = new QLocalSocket(app);
    QObject::connect(app, &QLocalSocket::disconnected, app, &QObject::deleteLater);
    QObject::connect(host, &QLocalSocket::readyRead, app, [app, host] {
        app->write(host->readAll());
        app->flush();
    });
    QObject::connect(host, &QLocalSocket::disconnected, app, [app] { app->disconnectFromServer(); });
    const auto pass = [this, app, host] {
        while (app->canReadLine()) {
            const QByteArray line = app->readLine();
            const bool reload
                = QJsonDocument::fromJson(line).object().value("request").toString() == QLatin1String("reloadAllTimelines");
            if (reload && refusing_) {
                ++refused_;
                app->write(R"({"error":"refused by the test","ok":false})" "\n");
                app->flush();
                continue;
            }
            // The bool adds one only for a reload.
            passed_ += reload;
            host->write(line);
            host->flush();
        }
    };
    QObject::connect(app, &QLocalSocket::readyRead, app, pass);
    host->connectToServer(hostPath_);
    // What came before the signal was connected.
    QMetaObject::invokeMethod(app, pass, Qt::QueuedConnection);
}

} // namespace pellowmar::test
