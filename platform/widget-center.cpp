#include "platform/widget-center.h"

#include "base/async-wakeup.h"
#include "platform/widget-center-error.h"
#include "platform/widget-host-socket.h"

#include <QLocalSocket>

namespace pellowmar {
namespace {

using Clock = std::chrono::steady_clock;

// A whole list of widgets fits well within this; more is not an answer.
constexpr qint64 longestAnswer = 4 * 1024 * 1024;

// Waits for the next thing the socket has to say (a state change, data, an
// error) or for the deadline. False when the deadline came first.
QCoro::Task<bool> nextEvent(QLocalSocket& socket, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        co_return false;
    Wakeup wakeup;
    wakeup.wakeOn(&socket, &QLocalSocket::stateChanged);
    wakeup.wakeOn(&socket, &QLocalSocket::readyRead);
    wakeup.wakeOn(&socket, &QLocalSocket::errorOccurred);
    wakeup.setTimeout(left);
    co_return co_await wakeup != WakeReason::timedOut;
}

WidgetConfigurations configurationsOf(const QByteArray& line)
{
    try {
        const Json answer = parseJson(std::string_view(line.constData(), std::size_t(line.size())));
        const JsonReader reader(answer);
        if (!reader.required<bool>("ok"))
            throw WidgetCenterError(WidgetCenterError::Kind::unreadableAnswer);
        WidgetConfigurations configurations;
        configurations.widgets = reader.required<std::vector<WidgetInfo>>("widgets");
        // The scales only refine how the windows are measured: one that makes
        // no sense is as good as none said.
        if (const Json* scales = reader.find("scales"); scales && scales->is_object())
            for (const auto& [screen, scale] : scales->items())
                if (scale.is_number() && scale.get<double>() > 0)
                    configurations.scales.emplace(screen, scale.get<double>());
        if (const Json* shown = reader.find("shown"); shown && shown->is_boolean())
            configurations.shown = shown->get<bool>();
        return configurations;
    } catch (const JsonError&) {
        throw WidgetCenterError(WidgetCenterError::Kind::unreadableAnswer);
    }
}

} // namespace

WidgetInfo WidgetInfo::fromJson(const Json& json)
{
    const JsonReader reader(json);
    WidgetInfo widget;
    widget.kind = reader.required<std::string>("kind");
    widget.family = reader.required<int>("family");
    if (const Json* configuration = reader.find("configuration")) {
        if (!configuration->is_object() && !configuration->is_null())
            throw JsonError("configuration", "expected an object");
        widget.configuration = *configuration;
    }
    widget.debugDescription = reader.required<std::string>("debugDescription");
    return widget;
}

Json WidgetInfo::toJson() const
{
    JsonWriter writer;
    writer.set("kind", kind).set("family", family);
    if (!configuration.is_null())
        writer.setJson("configuration", configuration);
    return writer.set("debugDescription", debugDescription).take();
}

QCoro::Task<WidgetConfigurations> currentWidgetConfigurations()
{
    return currentWidgetConfigurations(widgetHostSocketPath(), widgetCenterTimeout);
}

QCoro::Task<WidgetConfigurations> currentWidgetConfigurations(QString socketPath, std::chrono::milliseconds timeout)
{
    using Kind = WidgetCenterError::Kind;
    const auto deadline = Clock::now() + timeout;
    if (socketPath.isEmpty())
        throw WidgetCenterError(Kind::hostNotRunning);

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    while (socket.state() != QLocalSocket::ConnectedState) {
        if (socket.state() == QLocalSocket::UnconnectedState)
            throw WidgetCenterError(Kind::hostNotRunning);
        if (!co_await nextEvent(socket, deadline))
            throw WidgetCenterError(Kind::noAnswer);
    }

    socket.write("{\"request\":\"configurations\"}\n");
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > longestAnswer)
            throw WidgetCenterError(Kind::unreadableAnswer);
        // What arrived before the host hung up has been read above.
        if (socket.state() == QLocalSocket::UnconnectedState)
            throw WidgetCenterError(Kind::hostNotRunning);
        if (!co_await nextEvent(socket, deadline))
            throw WidgetCenterError(Kind::noAnswer);
    }
    const QByteArray line = socket.readLine(longestAnswer + 1);
    socket.abort();
    co_return configurationsOf(line);
}

} // namespace pellowmar
