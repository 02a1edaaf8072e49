#pragma once
// The running host: the windows of the placed widgets and the control socket.
#include "widget-host/widget-host-control.h"

#include <QLocalServer>
#include <QLockFile>

#include <map>
#include <memory>

namespace pellowmar {

class WidgetWindow;

// The socket and its lock file live in $XDG_RUNTIME_DIR.
QString controlSocketPath();

class WidgetHostServer {
public:
    WidgetHostServer(const WidgetExtension& extension, WidgetCollection widgets, std::filesystem::path file);
    ~WidgetHostServer();

    // Takes the single-instance lock and listens; throws std::runtime_error
    // saying why the host cannot run (another instance, no runtime folder).
    void start();

private:
    void syncWindows();
    void reloadAll();
    void serve(QLocalSocket* socket);

    const WidgetExtension& extension_;
    std::unique_ptr<WidgetHostControl> control_;
    std::map<int, std::unique_ptr<WidgetWindow>> windows_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace pellowmar
