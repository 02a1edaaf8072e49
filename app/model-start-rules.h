#pragma once
// The two decisions the app makes when its model starts: whether the widgets'
// timelines are reloaded for a new widget build or changed content, and
// whether the launch begins with a locate run.
#include "model/app-enums.h"

#include <QString>

#include <optional>
#include <string>

namespace pellowmar {

// The defaults key of the widget build last asked to redraw.
inline constexpr const char* lastWidgetBuildKey = "lastRequestedWidgetRenderer";

struct WidgetBuildAction {
    bool reload = false;
    // The fingerprint to store under the key afterwards.
    std::optional<std::string> store;
    bool operator==(const WidgetBuildAction&) const = default;
};

// `fingerprint`: the widget extension's build; `stored`: the defaults' value
// (read only when there is a fingerprint); `promoted`: the content changed at
// this launch.
WidgetBuildAction widgetBuildAction(const std::optional<std::string>& fingerprint,
    const std::optional<std::string>& stored, bool promoted);

// The "PellowmarBuildFingerprint" of the plug-in's metadata, read without
// loading it; none when the file or the key is missing.
std::optional<std::string> widgetBuildFingerprint(const QString& pluginPath);

// Where the app finds the widget extension: next to itself, then in the build
// tree it came from.
QString widgetExtensionPath();

struct StartActionInputs {
    bool automaticUpgradeReplacement = false;
    AppPage page = AppPage::Desktop;
    bool published = false;
    bool live = false;
    bool screenCapture = false;
};

enum class StartAction {
    showWindow,          // nothing to locate: show the window now
    contentLocate,       // a replacement arrangement after an upgrade
    launchLocate,        // the widgets of the published desktop
    relocationNeeded,    // capture is not allowed: the user must locate later
};

StartAction chooseStartAction(const StartActionInputs& inputs);

} // namespace pellowmar
