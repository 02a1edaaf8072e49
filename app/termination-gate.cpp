/*
 * Decides if a quit goes ahead: it waits while an update installs, or while one is ready in a
 * distribution build.
 */
#include "app/termination-gate.h"

namespace pellowmar {

TerminationDecision terminationDecision(const std::optional<UpdaterQuitState>& updater, bool preparing)
{
    if (!updater)
        return {};
    const bool waits = (updater->distributionBuild && updater->phase == AppUpdatePhase::ready)
        || updater->phase == AppUpdatePhase::installing;
    if (!waits)
        return {};
    // A later quit, while the preparation already runs, waits without starting it again.
    return {.terminateNow = false, .startPreparation = !preparing};
}

} // namespace pellowmar
