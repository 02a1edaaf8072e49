#include "widget-host/widget-host-server.h"

#include "base/file.h"
#include "platform/widget-host-socket.h"
#include "widget-host/app-windows.h"
#include "widget-host/control-connections.h"
#include "widget-host/host-desk.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QScreen>

#include <stdexcept>
#include <utility>

namespace pellowmar {

WidgetHostServer::WidgetHostServer(
    const WidgetExtension& extension, ConfigurationIntents intents, std::filesystem::path file, HostClock& clock)
    : extension_(extension)
    , intents_(std::move(intents))
    , file_(std::move(file))
    , clock_(clock)
{
}

WidgetHostServer::~WidgetHostServer() = default;

QStringList WidgetHostServer::start()
{
    const QString socket = widgetHostSocketPath();
    if (socket.isEmpty())
        throw std::runtime_error("there is no private runtime folder for the control socket (XDG_RUNTIME_DIR, or "
                                 "the folder Qt makes without it)");
    // QLockFile reads a lock it finds the blocking way: a FIFO in its place
    // would hold the host's start for good.
    const QString lockPath = socket + QStringLiteral(".lock");
    if (!isAbsentOrRegularFile(lockPath.toStdString()))
        throw std::runtime_error(
            lockPath.toStdString() + " is not a lock file; move it away to start the widget host");
    lock_ = std::make_unique<QLockFile>(lockPath);
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        qint64 pid = 0;
        QString hostName, appName;
        lock_->getLockInfo(&pid, &hostName, &appName);
        throw std::runtime_error(QStringLiteral("another pellowmar-widget-host (process %1) already runs in this "
                                                "session; use its command line instead")
                                     .arg(pid)
                                     .toStdString());
    }
    // Read only once the lock is ours: a second host must not report on a file
    // the running one owns.
    WidgetCollection widgets;
    try {
        widgets = WidgetCollection::load(file_);
    } catch (const WidgetFileError& e) {
        throw std::runtime_error(std::string(e.what()) + "\nfix or move this file away to start with no widgets");
    }
    QStringList notices;
    if (const std::size_t heldBack = widgets.heldBackCount())
        notices << QStringLiteral("the widget file %1 holds %2 widgets; the host shows the first %3 and leaves the other "
                                  "%4 in the file as they are")
                       .arg(QString::fromStdString(file_.string()))
                       .arg(widgets.widgets().size() + heldBack)
                       .arg(widgets.widgets().size())
                       .arg(heldBack);
    // The desk follows the control's news from the moment it exists.
    control_ = std::make_unique<WidgetHostControl>(extension_, std::move(widgets), file_,
        WidgetHostControl::Listener {[this] { syncWindowsSoon(); }, [this] { reloadSoon(); },
            [this](std::optional<WidgetGroupShape> shape) { showGallerySoon(shape); }},
        [] {
            QList<QRect> screens;
            for (const QScreen* screen : QGuiApplication::screens())
                screens << screen->geometry();
            return screens;
        },
        [] {
            QJsonObject scales;
            for (const QScreen* screen : QGuiApplication::screens())
                scales.insert(screen->name(), screen->devicePixelRatio());
            return scales;
        },
        nullptr, [this] {
            // A change or a reload asked for and not begun yet is drawing to
            // come: what shows now is not what was asked for.
            WidgetHostControl::Showing showing;
            showing.shown = desk_ && desk_->everyWidgetShown();
            showing.drawn = showing.shown && !windowsChanged_ && !reloadAsked_ && desk_->everyWidgetDrawn();
            return showing;
        });
    desk_ = std::make_unique<HostDesk>(extension_, intents_, *control_, &appWindowFrames, clock_);
    notices << control_->unknownKinds();
    notices << control_->bringOnScreen();
    // The lock is ours, so a socket file left here is from a host that died.
    QLocalServer::removeServer(socket);
    // Only this user may talk to the host.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket))
        throw std::runtime_error(("cannot listen on " + socket + ": " + server_.errorString()).toStdString());
    QFile::setPermissions(socket, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connections_ = std::make_unique<ControlConnections>(
        server_, [this](const QByteArray& line) { return control_->answer(line); }, clock_);
    desk_->syncWindows();
    return notices;
}

void WidgetHostServer::syncWindowsSoon()
{
    // A change is saved and answered at once; its window follows. Making a
    // widget's window asks its timeline, which reads the content (a new
    // version's catalog first) and the published desktop: time the command
    // line that asked should not wait for, as it did when that and the
    // drawing came before the answer.
    if (windowsChanged_)
        return;
    windowsChanged_ = clock_.scheduleOnce(std::chrono::milliseconds(0), [this] {
        windowsChanged_.reset();
        if (desk_)
            desk_->syncWindows();
    });
}

void WidgetHostServer::reloadSoon()
{
    // Answered at once for the same reason; the desk paces the reloads.
    if (reloadAsked_)
        return;
    reloadAsked_ = clock_.scheduleOnce(std::chrono::milliseconds(0), [this] {
        reloadAsked_.reset();
        if (desk_)
            desk_->reloadAllTimelines();
    });
}

void WidgetHostServer::showGallerySoon(std::optional<WidgetGroupShape> shape)
{
    // Drawing the gallery's previews takes a loaded machine seconds, longer
    // than a person's command waits for its answer: the request is answered
    // first (the connections send an answer at once), and the gallery comes up
    // when the event loop is next free. Requests that come meanwhile come up
    // with it, the last grid named holding, as they would one after another.
    if (shape)
        galleryShape_ = shape;
    if (galleryAsked_)
        return;
    galleryAsked_ = clock_.scheduleOnce(std::chrono::milliseconds(0), [this] {
        galleryAsked_.reset();
        if (desk_)
            desk_->showGallery(std::exchange(galleryShape_, std::nullopt));
    });
}

} // namespace pellowmar
