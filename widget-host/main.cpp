// pellowmar-widget-host: shows the placed desktop widgets of the widget
// extension, offers their gallery, menus and editors, and is the command line
// that places them.
#include "base/async-worker.h"
#include "base/work-cancellation.h"
#include "platform/freed-memory.h"
#include "platform/widget-host-socket.h"
#include "text/ui-language.h"
#include "widget-host/configuration-intents.h"
#include "widget-host/extension-loader.h"
#include "widget-host/freed-memory-soon.h"
#include "widget-host/host-command-line.h"
#include "widget-host/host-desk.h"
#include "widget-host/host-desktop-entry.h"
#include "widget-host/host-request.h"
#include "widget-host/host-texts.h"
#include "widget-host/widget-host-server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <exception>

#include <unistd.h>

using namespace pellowmar;

namespace {

int fail(const QString& message)
{
    printHostNotice(message);
    return 1;
}

// Status 3: the host took a change and gave no answer, so whether it made the
// change is unknown.
constexpr int unknownOutcome = 3;

int runCommand(const HostCommand& command)
{
    // Every command but `list` asks for a change.
    const bool change = !command.list;
    const HostPatience patience;
    const HostReply asked = askHost(widgetHostSocketPath(), command.request, change, patience, [&patience] {
        printHostNotice(QStringLiteral("the widget host has not answered within %1 seconds; still waiting for its answer")
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(patience.answer).count()));
    });
    if (asked.outcome == HostReply::Outcome::noAnswer && change) {
        printHostNotice(asked.failure);
        return unknownOutcome;
    }
    if (asked.outcome != HostReply::Outcome::answered)
        return fail(asked.failure);
    const QJsonObject& reply = asked.reply;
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

// The host's end, once its windows and socket are gone. A widget's picture
// still being drawn is not waited for: its decoder cannot stop inside a
// picture, and it writes nothing. Then the process ends without its exit
// handlers, which would take away the plug-in's and Qt's state under it.
int endHost(int status)
{
    cancelAllWork();
    if (endContentWork(std::chrono::milliseconds(0)))
        return status;
    std::fflush(nullptr);
    ::_exit(status);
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
    setWorkerIdleLife(hostWorkerIdleLife);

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
        const HostReply asked = askHost(widgetHostSocketPath(), {{"request", "gallery"}}, false);
        if (asked.outcome == HostReply::Outcome::answered)
            return asked.reply.value("ok").toBool() ? 0 : fail(asked.reply.value("error").toString());
        if (asked.outcome != HostReply::Outcome::noHost)
            return fail(asked.failure);
    }
    int status = 0;
    try {
        LoadedExtension loaded = loadWidgetExtension();
        followWidgetLanguage(*loaded.extension);
        WidgetHostServer server(*loaded.extension, ConfigurationIntents::fromMetadata(loaded.metadata), widgetCollectionFile());
        for (const QString& notice : server.start())
            printHostNotice(notice);
        installHostDesktopEntry();
        if (gallery)
            server.desk().showGallery();
        status = app.exec();
    } catch (const std::exception& e) {
        status = fail(QString::fromUtf8(e.what()));
    }
    return endHost(status);
}
