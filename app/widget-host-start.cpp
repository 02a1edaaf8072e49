#include "app/widget-host-start.h"

#include "platform/widget-host-socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

namespace pellowmar {

QStringList widgetHostCandidates()
{
    const QString name = QStringLiteral("pellowmar-widget-host");
    QStringList candidates {QDir(QCoreApplication::applicationDirPath()).filePath(name)};
#ifdef PELLOWMAR_WIDGET_HOST_BUILD_DIR
    candidates << QDir(QStringLiteral(PELLOWMAR_WIDGET_HOST_BUILD_DIR)).filePath(name);
#endif
    candidates.removeDuplicates();
    return candidates;
}

void startWidgetHostIfNeeded()
{
    const QString path = widgetHostSocketPath();
    auto start = [] {
        for (const QString& program : widgetHostCandidates()) {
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
