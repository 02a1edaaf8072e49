#include "app/widget-host-start.h"

#include "app/previous-process.h"
#include "app/widget-host-delivery.h"
#include "app/widget-host-files.h"
#include "base/async-sleep.h"
#include "model/flow-task.h"
#include "platform/widget-center.h"
#include "platform/widget-host-socket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <optional>
#include <utility>

namespace pellowmar {
namespace {

// The host this app started last, while it may still be coming up. Read and
// written on the main thread only.
struct HostStart {
    std::chrono::steady_clock::time_point at;
    qint64 process = 0;
    bool answered = false;
    bool showedWidgets = false;
};
std::optional<HostStart> lastStart;

// Within the host's start time, and its process has not ended (a host that
// finds another one running ends at once).
bool startRecent()
{
    return lastStart && std::chrono::steady_clock::now() - lastStart->at < widgetHostStartTime
        && !isProcessGone(std::int32_t(lastStart->process));
}

// Once it answered, the host is up: one that ends later is started again.
bool startUnderWay() { return startRecent() && !lastStart->answered; }

void startWidgetHost()
{
    // Asked again before the host listens: the one started is coming.
    if (startUnderWay())
        return;
    for (const QString& program : widgetHostFileCandidates(QStringLiteral("pellowmar-widget-host"))) {
        if (QFileInfo(program).isExecutable()) {
            qint64 process = 0;
            if (!QProcess::startDetached(program, {}, {}, &process)) {
                qWarning("widget host: cannot start %s", qPrintable(program));
                return;
            }
            lastStart = HostStart {std::chrono::steady_clock::now(), process, false};
            return;
        }
    }
    qWarning("widget host: no host program found");
}

} // namespace

QCoro::Task<Json> deliverToWidgetHost(Json request, CancellationToken token)
{
    RequestDelivery delivery;
    delivery.ask = [request] { return askWidgetHost(request, widgetHostSocketPath(), widgetCenterTimeout); };
    delivery.startHost = &startWidgetHost;
    delivery.pause = [token](std::chrono::milliseconds pause) { return sleepFor(token, pause); };
    delivery.startTime = widgetHostStartTime;
    return deliverRequest(std::move(delivery));
}

QCoro::Task<> reloadWidgetHost(CancellationToken token)
{
    Json request = Json::object();
    request["request"] = "reloadAllTimelines";
    co_await deliverToWidgetHost(std::move(request), std::move(token));
}

bool widgetHostComingUp()
{
    return startRecent() && !lastStart->showedWidgets;
}

void widgetHostAnswered(bool showedWidgets)
{
    if (!lastStart)
        return;
    lastStart->answered = true;
    lastStart->showedWidgets = lastStart->showedWidgets || showedWidgets;
}

void startWidgetHostIfNeeded()
{
    if (startUnderWay())
        return;
    const QString path = widgetHostSocketPath();
    if (path.isEmpty()) {
        startWidgetHost();
        return;
    }
    auto* socket = new QLocalSocket(QCoreApplication::instance());
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket] {
        // A host answers: nothing the socket says from now on starts one.
        socket->disconnect();
        // Qt emits `connected` inside connectToServer while it still holds
        // the new descriptor as the one being connected: an abort or close in
        // here closes it twice (as the socket's, then as the connecting
        // one), and the second close takes whatever descriptor another
        // thread opened under that number in between. The probe leaves once
        // the emitting call is over.
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                socket->abort();
                socket->deleteLater();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [socket](QLocalSocket::LocalSocketError) {
        // Qt closes the socket itself once the signal is over.
        socket->deleteLater();
        startWidgetHost();
    });
    socket->connectToServer(path);
}

void openWidgetGallery(int rows, int columns)
{
    const Json request {{"request", "gallery"}, {"rows", rows}, {"columns", columns}};
    // Held by nobody: it ends with its delivery, which is bounded.
    FlowTask::start([request](CancellationToken token) -> QCoro::Task<> {
        try {
            co_await deliverToWidgetHost(request, std::move(token));
        } catch (const std::exception& error) {
            qWarning("widget host: the gallery could not be opened: %s", error.what());
        }
    });
}

} // namespace pellowmar
