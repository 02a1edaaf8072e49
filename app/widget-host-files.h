#pragma once
// Where the app looks for the files of the widget host's build (the host
// program, the widget extension): next to itself, then, when it runs from its
// build tree, in that tree's widget-host folder.
#include <QString>
#include <QStringList>

namespace pellowmar {

// The places `fileName` may be, in that order, without repeats.
QStringList widgetHostFileCandidates(const QString& fileName);

} // namespace pellowmar
