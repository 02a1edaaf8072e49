// pellowmar-widget-host: shows the placed desktop widgets of the widget
// extension, and is the command line that places them.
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
    QLocalSocket socket;
    socket.connectToServer(controlSocketPath());
    if (!socket.waitForConnected(3000))
        return fail(QStringLiteral("no widget host runs in this session (%1); start pellowmar-widget-host first")
                        .arg(socket.errorString()));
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
    if (const auto* command = std::get_if<HostCommand>(&parsed)) {
        QCoreApplication app(argc, argv);
        return runCommand(*command);
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pellowmar-widget-host"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    try {
        LoadedExtension loaded = loadWidgetExtension();
        const std::filesystem::path file = widgetCollectionFile();
        WidgetHostServer server(*loaded.extension, WidgetCollection::load(file), file);
        server.start();
        return app.exec();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
