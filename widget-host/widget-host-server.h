#pragma once
// The running host: the control socket, and the desk that shows the placed
// widgets, their menus and editors, and the gallery.
#include "widget-host/configuration-intents.h"
#include "widget-host/host-clock.h"
#include "widget-host/widget-host-control.h"

#include <QLocalServer>
#include <QLockFile>

#include <memory>

namespace pellowmar {

class ControlConnections;
class HostDesk;

class WidgetHostServer {
public:
    WidgetHostServer(const WidgetExtension& extension, ConfigurationIntents intents, std::filesystem::path file,
        HostClock& clock = systemHostClock());
    ~WidgetHostServer();

    // Takes the single-instance lock, reads the widget file, listens and shows
    // the widgets. Returns what the person should know about the file (entries
    // beyond the widget limit, widgets of unknown kinds, widgets moved back on
    // screen). Throws std::runtime_error
    // saying why the host cannot run (another instance, no runtime folder, a
    // malformed widget file).
    QStringList start();

    // Valid once started.
    HostDesk& desk() { return *desk_; }
    WidgetHostControl& control() { return *control_; }

private:
    // What the desk does after a change: once the answer went out, when the
    // event loop is next free, however many changes came meanwhile.
    void syncWindowsSoon();
    void reloadSoon();
    // A gallery asked for over the socket: shown after its answer went out.
    void showGallerySoon(std::optional<WidgetGroupShape> shape);

    const WidgetExtension& extension_;
    ConfigurationIntents intents_;
    std::filesystem::path file_;
    HostClock& clock_;
    std::unique_ptr<WidgetHostControl> control_;
    std::unique_ptr<HostDesk> desk_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    // Ends before the server and the control it answers with.
    std::unique_ptr<ControlConnections> connections_;
    // The gallery asked for over the socket and not shown yet, with the grid
    // last named; cancelled before the desk goes, as the other wake-ups are.
    std::optional<WidgetGroupShape> galleryShape_;
    std::unique_ptr<HostTimer> galleryAsked_;
    std::unique_ptr<HostTimer> windowsChanged_;
    std::unique_ptr<HostTimer> reloadAsked_;
};

} // namespace pellowmar
