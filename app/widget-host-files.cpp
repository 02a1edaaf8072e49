/*
 * Lists where a widget-host file may lie: beside the running program first, then in the build
 * tree's widget-host folder when run from there.
 */
#include "app/widget-host-files.h"

#include "platform/build-tree.h"

#include <QCoreApplication>
#include <QDir>

namespace pellowmar {

QStringList widgetHostFileCandidates(const QString& fileName)
{
    QStringList candidates {QDir(QCoreApplication::applicationDirPath()).filePath(fileName)};
#ifdef PELLOWMAR_WIDGET_HOST_BUILD_DIR
    if (runsFromBuildTree())
        candidates << QDir(QStringLiteral(PELLOWMAR_WIDGET_HOST_BUILD_DIR)).filePath(fileName);
#endif
    candidates.removeDuplicates();
    return candidates;
}

} // namespace pellowmar
