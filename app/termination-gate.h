#pragma once
// Every quit of the app (menus, the window manager, the session's logout, the
// model's own request) asks here first. A quit waits only while the updater
// has an update to install: the app winds down and records the update first.
#include "updater/app-update-status.h"

#include <optional>

namespace pellowmar {

// What the updater says, when there is one.
struct UpdaterQuitState {
    bool distributionBuild = false;
    AppUpdatePhase phase = AppUpdatePhase::idle;
};

struct TerminationDecision {
    // Quit at once; otherwise the quit waits for the preparation.
    bool terminateNow = true;
    // Start the preparation now (the first quit that has to wait).
    bool startPreparation = false;

    bool operator==(const TerminationDecision&) const = default;
};

// `preparing`: a quit already waits for the preparation.
TerminationDecision terminationDecision(const std::optional<UpdaterQuitState>& updater, bool preparing);

} // namespace pellowmar
