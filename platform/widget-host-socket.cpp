#include "platform/widget-host-socket.h"

#include <QDir>
#include <QStandardPaths>

namespace pellowmar {

QString widgetHostSocketPath()
{
    // Qt checks that the folder is the user's own and private, and without
    // XDG_RUNTIME_DIR makes such a folder under the temporary folder, so a host
    // started outside a full desktop session still runs and is still reached.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    return QDir(runtime).filePath(QStringLiteral("pellowmar-widget-host.sock"));
}

} // namespace pellowmar
