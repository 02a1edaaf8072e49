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

WidgetConfigurations configurationsOf(const Json& answer)
{
    try {
        const JsonReader reader(answer);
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
        if (const Json* drawn = reader.find("drawn"); drawn && drawn->is_boolean())
            configurations.drawn = drawn->get<bool>();
        if (const Json* process = reader.find("process"); process && process->is_number_integer())
            configurations.process = process->get<std::int64_t>();
        return configurations;
    } catch (const JsonError&) {
        throw WidgetCenterError(WidgetCenterError::Kind::unreadableAnswer);
    }
}

std::function<void(const Json&)>& afterRequestWritten()
{
    static std::function<void(const Json&)> hook;
    return hook;
}

} // namespace

void setAfterWidgetHostRequestWritten(std::function<void(const Json& request)> hook)
{
    afterRequestWritten() = std::move(hook);
}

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

QCoro::Task<Json> askWidgetHost(Json request, QString socketPath, std::chrono::milliseconds timeout)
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

    // Qt writes what it buffers only once the event loop runs again, and the
    // caller's thread may be busy for seconds after this call returns to it
    // (building a window, say): the host gives a connection a second to
    // deliver its line and then closes it. Flushed here, the line is in the
    // system's buffer toward the host before anything else runs.
    socket.write(QByteArray::fromStdString(request.dump()) + '\n');
    socket.flush();
    if (const auto& hook = afterRequestWritten())
        hook(request);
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
    Json answer;
    try {
        answer = parseJson(std::string_view(line.constData(), std::size_t(line.size())));
    } catch (const JsonError&) {
        throw WidgetCenterError(Kind::unreadableAnswer);
    }
    if (!answer.is_object())
        throw WidgetCenterError(Kind::unreadableAnswer);
    const auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean())
        throw WidgetCenterError(Kind::unreadableAnswer);
    if (!ok->get<bool>()) {
        const auto error = answer.find("error");
        qWarning("widget host: it refused %s: %s", request.dump().c_str(),
            error != answer.end() && error->is_string() ? error->get<std::string>().c_str() : "no reason given");
        throw WidgetCenterError(Kind::refused);
    }
    co_return answer;
}

QCoro::Task<WidgetConfigurations> currentWidgetConfigurations(QString socketPath, std::chrono::milliseconds timeout)
{
    Json request = Json::object();
    request["request"] = "configurations";
    const Json answer = co_await askWidgetHost(std::move(request), std::move(socketPath), timeout);
    co_return configurationsOf(answer);
}

} // namespace pellowmar
