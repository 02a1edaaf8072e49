// pellowmar-widget-host: shows the placed desktop widgets of the widget
// extension, and is the command line that places them.
#include "platform/widget-host-socket.h"
#include "widget-host/extension-loader.h"
#include "widget-host/host-command-line.h"
#include "widget-host/widget-host-server.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

#include <cstdio>
#include <exception>

using namespace pellowmar;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "pellowmar-widget-host: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int runCommand(const HostCommand& command)
{
    const QString path = widgetHostSocketPath();
    if (path.isEmpty())
        return fail(QStringLiteral("there is no private runtime folder, so no widget host can be reached"));
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(3000))
        return fail(QStringLiteral("no widget host answers at %1 (%2).\nStart one first: pellowmar-widget-host &")
                        .arg(path, socket.errorString()));
    socket.write(QJsonDocument(command.request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000))
            return fail(QStringLiteral("the widget host did not answer"));
    const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
    if (!reply.value("ok").toBool())
        return fail(reply.value("error").toString(QStringLiteral("the widget host refused the request")));
    if (command.list) {
        for (const QJsonValue& value : reply.value("widgets").toArray()) {
            const QJsonObject widget = value.toObject();
            const QJsonObject at = widget.value("position").toObject();
            std::printf("%d\t%s\t%s\t%d,%d\t%s\n", widget.value("id").toInt(),
                widget.value("kind").toString().toUtf8().constData(),
                widget.value("familyName").toString().toUtf8().constData(), at.value("x").toInt(),
                at.value("y").toInt(),
                QJsonDocument(widget.value("configuration").toObject()).toJson(QJsonDocument::Compact).constData());
        }
    } else if (reply.contains("id")) {
        std::printf("%d\n", reply.value("id").toInt());
        if (const QString notice = addDefaultsNotice(command.request, reply); !notice.isEmpty())
            std::fprintf(stderr, "pellowmar-widget-host: %s\n", notice.toLocal8Bit().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = parseHostCommand(arguments);
    if (const auto* usage = std::get_if<QString>(&parsed)) {
        fail(*usage);
        std::fputs(hostUsage().toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (std::holds_alternative<HostHelp>(parsed)) {
        std::fputs(hostUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const auto* command = std::get_if<HostCommand>(&parsed)) {
        QCoreApplication app(argc, argv);
        return runCommand(*command);
    }

    // Without a session bus, the first D-Bus call of Qt's desktop integration
    // would autolaunch a bus daemon that outlives the host. The host needs no bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pellowmar-widget-host"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    try {
        LoadedExtension loaded = loadWidgetExtension();
        WidgetHostServer server(*loaded.extension, widgetCollectionFile());
        for (const QString& notice : server.start())
            std::fprintf(stderr, "pellowmar-widget-host: %s\n", notice.toLocal8Bit().constData());
        return app.exec();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
