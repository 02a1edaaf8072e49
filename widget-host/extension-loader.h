#pragma once
// Finds and loads the widget extension plug-in.
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <memory>

namespace pellowmar {

class WidgetExtension;

// Where the plug-in is looked for, in order: $PELLOWMAR_WIDGETS_PLUGIN (a file),
// beside the executable, then, for a program that runs from its build tree,
// the folder of that tree where the plug-in is built.
QStringList extensionCandidates();

struct LoadedExtension {
    std::unique_ptr<QPluginLoader> loader;
    WidgetExtension* extension = nullptr; // owned by the loader
    // What the plug-in's metadata file holds.
    QJsonObject metadata;
};

// Throws std::runtime_error naming every place tried and why it failed.
LoadedExtension loadWidgetExtension();

} // namespace pellowmar
