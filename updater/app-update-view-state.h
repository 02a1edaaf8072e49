#pragma once
#include "text/ui-language.h"
#include "updater/app-update-status.h"

#include <optional>
#include <string>

namespace pellowmar {

// What the update card and the settings' update panel show, worked out from the
// updater so that the views only lay it out.
struct AppUpdateViewState {
    // What stands at the end of the panel's header.
    enum class HeaderAccessory { restartButton, checkPill, localText };

    // The card on the home page shows its restart button.
    bool cardShowsRestart = false;
    std::string title;          // "App 更新"
    std::string displayVersion; // under the title
    HeaderAccessory accessory = HeaderAccessory::localText;
    bool checkEnabled = false;  // the check pill
    std::string accessoryText;  // restart button, pill or local-build text
    // The status row of a distribution build; a local build shows `localNote`.
    bool showsStatusRow = false;
    bool showsProgress = false;
    std::string statusText;
    std::optional<std::string> statusVersion;
    std::optional<std::string> lastCheckText;
    std::optional<std::string> localNote;
    std::optional<std::string> error;
};

struct AppUpdateViewInputs {
    bool distributionBuild = false;
    AppUpdateStatus status;
    // The updater has a controller that can check now.
    bool canCheck = false;
    std::string displayVersion;
};

// The status line's text for a phase.
std::string appUpdateStatusText(const AppUpdateStatus& status, UILanguage language);

AppUpdateViewState appUpdateViewState(const AppUpdateViewInputs& inputs, UILanguage language);

} // namespace pellowmar
