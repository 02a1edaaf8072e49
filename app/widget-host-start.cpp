#include "app/widget-host-start.h"

#include "app/previous-process.h"
#include "app/widget-host-files.h"
#include "platform/widget-host-socket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <memory>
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

// How long a host that was just started may take to listen, in tries a tenth
// of a second apart.
constexpr int hostStartTries = 100;
constexpr int hostStartPollMilliseconds = 100;

// Sends one request line to the host without waiting on the main thread. The
// first time no host answers, one is started; the request follows once it
// listens.
void sendWhenListening(QByteArray line, int triesLeft, bool started)
{
    sendToWidgetHost(line, [line, triesLeft, started](QLocalSocket::LocalSocketError) {
        if (!started)
            startWidgetHost();
        if (triesLeft <= 0) {
            qWarning("widget host: it did not start listening in time");
            return;
        }
        QTimer::singleShot(hostStartPollMilliseconds, QCoreApplication::instance(),
            [line, triesLeft] { sendWhenListening(line, triesLeft - 1, true); });
    });
}

} // namespace

void sendToWidgetHost(QByteArray line, std::function<void(QLocalSocket::LocalSocketError)> notReached)
{
    const QString path = widgetHostSocketPath();
    if (path.isEmpty()) {
        qWarning("widget host: no runtime folder to reach it in");
        return;
    }
    auto* socket = new QLocalSocket(QCoreApplication::instance());
    auto reached = std::make_shared<bool>(false);
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket, line, reached] {
        *reached = true;
        socket->write(line);
        // Leaves once the line is written; the host's reply is not needed.
        socket->disconnectFromServer();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket,
        [socket, reached, notReached = std::move(notReached)](QLocalSocket::LocalSocketError error) {
            socket->deleteLater();
            // A host that took the line has it, whatever happens after.
            if (!*reached && notReached)
                notReached(error);
        });
    socket->connectToServer(path);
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
    const QJsonObject request {{"request", "gallery"}, {"rows", rows}, {"columns", columns}};
    sendWhenListening(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n', hostStartTries, false);
}

} // namespace pellowmar
