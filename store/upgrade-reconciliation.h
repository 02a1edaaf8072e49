#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

class SharedStore;

// What the upgrade steps ask of the parts of the app above the store. Both
// must be set.
struct UpgradeHooks {
    // Checks the downloaded-performer list against the content store on disk;
    // failures are thrown.
    std::function<void(const SharedStore&)> reconcileDownloadedPerformers;
    // Turns playback off in the user defaults ("live" = false), so that a new
    // build does not start performing on a desktop it has not located yet.
    std::function<void()> turnPlaybackOff;
};

// The launch-time reconciliation of "app-upgrade.json" with the running build
// (`identity`) and the performers it supports (`currentPerformers`): performers
// no longer supported are retired, a missing draft is rebuilt from the pending
// composition or the published desktop, and a desktop of a retired performer
// that no longer loads is kept in the journal's recovery.
//
// A journal that does not decode does not stop the app: its bytes are kept as
// "app-upgrade-recovery-<UUID>.json" and the reconciliation goes on from what
// can still be read of it (AppUpgradeJournal::salvage). A journal that cannot be
// read at all is thrown, as are the failures of the hooks and of every write.
void reconcileUpgrade(const std::string& identity, const std::set<std::string>& currentPerformers,
    const SharedStore& store, const UpgradeHooks& hooks);

// The same with the performers of the installed directory (or the roster).
void reconcileUpgrade(const std::string& identity, const SharedStore& store, const UpgradeHooks& hooks);

// The store's part of preparing an update installation, run while the content
// transfer gate is held: the downloaded list is checked, then the update is
// recorded as being installed.
void recordInstallation(const SharedStore& store, const std::string& version, std::int64_t build,
    const UpgradeHooks& hooks);

// Who is there when the updater asks to prepare an installation.
struct InstallationParticipants {
    bool delegateAlive = true;
    bool initialDownload = false;
    bool model = false;
    bool library = false;
};

enum class InstallationStep {
    cancelInitialDownload,   // cancel the first-download screen's task, clear it and await its end
    prepareModel,            // the model saves its draft, stops its tasks and playback
    prepareLibrary,          // the content library records the installation inside its gate
    recordOnModelStore,      // recordInstallation on the model's store, outside any gate
    recordOnCapturedStore,   // SharedStore::recordInstalling on the store the launch captured
    turnPlaybackOff,
};

// The steps, in order, that prepare an installation; the caller awaits each
// and stops at the first failure. Throws ProductError::storageUnavailable when
// the application delegate is gone.
std::vector<InstallationStep> installationSteps(const InstallationParticipants& participants);

} // namespace pellowmar
