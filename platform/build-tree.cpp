#include "platform/build-tree.h"

#include <QCoreApplication>
#include <QDir>

namespace pellowmar {

bool runsFromBuildTree()
{
    // Both with links resolved: the program's folder comes from the kernel,
    // the build folder from how the build was configured.
    const QString tree = QDir(QStringLiteral(PELLOWMAR_BUILD_TREE)).canonicalPath();
    const QString program = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    return !tree.isEmpty() && !program.isEmpty() && (program == tree || program.startsWith(tree + QLatin1Char('/')));
}

} // namespace pellowmar
