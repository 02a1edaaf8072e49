// pellowmar-widget-host: shows the placed desktop widgets of the widget
// extension, offers their gallery, menus and editors, and is the command line
// that places them.
#include "platform/freed-memory.h"
#include "platform/widget-host-socket.h"
#include "text/ui-language.h"
#include "widget-host/configuration-intents.h"
#include "widget-host/extension-loader.h"
#include "widget-host/host-command-line.h"
#include "widget-host/host-desk.h"
#include "widget-host/host-desktop-entry.h"
#include "widget-host/host-texts.h"
#include "widget-host/widget-host-server.h"

#include <QApplication>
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
    printHostNotice(message);
    return 1;
}

// What the running host said to one request.
struct Asked {
    std::optional<QJsonObject> reply;
    // Why there is no reply.
    QString failure;
    // Nothing listens where the session's host would: none runs (as against
    // one that was reached and gave no answer in time).
    bool noHost = false;
};

Asked ask(const QJsonObject& request)
{
    const QString path = widgetHostSocketPath();
    if (path.isEmpty())
        return {
            std::nullopt, QStringLiteral("there is no private runtime folder, so no widget host can be reached"), true};
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(3000)) {
        const bool noHost = socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError;
        return {std::nullopt,
            QStringLiteral("no widget host answers at %1 (%2).\nStart one first: pellowmar-widget-host &")
                .arg(path, socket.errorString()),
            noHost};
    }
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000))
            return {std::nullopt, QStringLiteral("the widget host did not answer"), false};
    return {QJsonDocument::fromJson(socket.readLine()).object(), {}, false};
}

int runCommand(const HostCommand& command)
{
    const Asked asked = ask(command.request);
    if (!asked.reply)
        return fail(asked.failure);
    const QJsonObject& reply = *asked.reply;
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
            printHostNotice(notice);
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
    const bool gallery = std::holds_alternative<HostGallery>(parsed);
    // The host runs for the whole session: before any thread exists.
    limitRetainedMemory();

    // Without a session bus, the first D-Bus call of Qt's desktop integration
    // would autolaunch a bus daemon that outlives the host. The host needs no bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellowmar-widget-host"));
    QApplication::setQuitOnLastWindowClosed(false);
    UILanguage::setCurrent(hostLanguage());
    if (gallery) {
        // The session's host shows its gallery; without one, this becomes the
        // host, so that the gallery's menu entry works before the app ran. A
        // host that was reached but did not answer in time still runs and holds
        // the session: a second one would only be refused, so the person is
        // told what happened instead.
        const Asked asked = ask({{"request", "gallery"}});
        if (asked.reply)
            return asked.reply->value("ok").toBool() ? 0 : fail(asked.reply->value("error").toString());
        if (!asked.noHost)
            return fail(asked.failure);
    }
    try {
        LoadedExtension loaded = loadWidgetExtension();
        followWidgetLanguage(*loaded.extension);
        WidgetHostServer server(*loaded.extension, ConfigurationIntents::fromMetadata(loaded.metadata), widgetCollectionFile());
        for (const QString& notice : server.start())
            printHostNotice(notice);
        installHostDesktopEntry();
        if (gallery)
            server.desk().showGallery();
        return app.exec();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
