#include "app/widget-host-start.h"

#include "app/widget-host-files.h"
#include "platform/widget-host-socket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

namespace pellowmar {

void startWidgetHostIfNeeded()
{
    const QString path = widgetHostSocketPath();
    auto start = [] {
        for (const QString& program : widgetHostFileCandidates(QStringLiteral("pellowmar-widget-host"))) {
            if (QFileInfo(program).isExecutable()) {
                if (!QProcess::startDetached(program, {}))
                    qWarning("widget host: cannot start %s", qPrintable(program));
                return;
            }
        }
        qWarning("widget host: no host program found");
    };
    if (path.isEmpty()) {
        start();
        return;
    }
    auto* socket = new QLocalSocket(QCoreApplication::instance());
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket] {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [socket, start](QLocalSocket::LocalSocketError) {
        socket->deleteLater();
        start();
    });
    socket->connectToServer(path);
}

} // namespace pellowmar
