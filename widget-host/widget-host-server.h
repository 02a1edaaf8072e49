#pragma once
// The running host: the windows of the placed widgets and the control socket.
#include "widget-host/widget-host-control.h"

#include <QLocalServer>
#include <QLockFile>

#include <map>
#include <memory>

namespace pellowmar {

class WidgetWindow;

class WidgetHostServer {
public:
    WidgetHostServer(const WidgetExtension& extension, std::filesystem::path file);
    ~WidgetHostServer();

    // Takes the single-instance lock, reads the widget file, listens and shows
    // the widgets. Returns what the person should know about the file (widgets of
    // unknown kinds, widgets moved back on screen). Throws std::runtime_error
    // saying why the host cannot run (another instance, no runtime folder, a
    // malformed widget file).
    QStringList start();

private:
    void syncWindows();
    void reloadAll();
    void serve(QLocalSocket* socket);

    const WidgetExtension& extension_;
    std::filesystem::path file_;
    std::unique_ptr<WidgetHostControl> control_;
    std::map<int, std::unique_ptr<WidgetWindow>> windows_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace pellowmar
