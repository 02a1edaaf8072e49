/*
 * Reconciles the upgrade journal with the running build at launch and plans the steps that prepare
 * an update installation. reconcileUpgrade reads the journal, updates the retired set, may rebuild
 * a missing draft and may keep an unloadable desktop in the recovery, then saves the journal once
 * at the end; installationSteps only chooses steps from who is present.
 */
#include "store/upgrade-reconciliation.h"

#include "base/file.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content/desktop-composition.h"
#include "content/product-error.h"
#include "store/app-upgrade-journal.h"
#include "store/draft-files.h"
#include "store/published-desktop.h"
#include "store/raw-state-readers.h"
#include "store/shared-store.h"

namespace pellowmar {

namespace {
std::optional<std::string> readQuietly(const std::filesystem::path& path)
{
    try {
        // Only FileError is swallowed; anything else reaches the caller.
        return readFileIfExists(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// One bad journal must not lock the user out of the app: the bytes are kept
// aside for whoever looks into it, and the launch carries on from what can
// still be read of it, so that retired performers and kept desktops are not
// forgotten.
AppUpgradeJournal loadJournalKeepingUndecodable(const SharedStore& store)
{
    const auto bytes = store.readStateFile(SharedStore::upgradeJournalName);
    if (!bytes)
        return {};
    try {
        return AppUpgradeJournal::fromJson(parseJson(*bytes));
    } catch (const JsonError&) {
        // The copy is written before salvaging and a failed write is thrown, so a failed copy
        // stops the launch before the journal could be overwritten.
        store.writeStateFile("app-upgrade-recovery-" + Uuid::random().toString() + ".json", *bytes);
        return AppUpgradeJournal::salvage(*bytes);
    }
}

bool publicationStillLoads(const SharedStore& store)
{
    try {
        return store.loadPublication().has_value();
    } catch (const ProductError&) {
    } catch (const JsonError&) {
    } catch (const FileError&) {
    }
    // Whatever the failure, the desktop must be kept for recovery.
    return false;
}
} // namespace

void reconcileUpgrade(const std::string& identity, const std::set<std::string>& currentPerformers,
    const SharedStore& store, const UpgradeHooks& hooks)
{
    // The downloaded list is reconciled before the journal is read, and a failure there stops the
    // reconciliation before anything is written.
    hooks.reconcileDownloadedPerformers(store);
    AppUpgradeJournal journal = loadJournalKeepingUndecodable(store);

    // A performer the build supports again leaves the retired set, whatever an earlier build
    // recorded.
    for (const std::string& id : currentPerformers)
        journal.retired.erase(id);

    if (journal.appIdentity != identity) {
        for (const std::string& id : journal.supported) {
            if (!currentPerformers.contains(id))
                journal.retired.insert(id);
        }
        std::error_code error;
        // Playback is turned off only when an earlier build ran or a desktop was published, not on
        // a first launch with an empty container.
        if (journal.appIdentity || std::filesystem::exists(store.publishedDesktopURL(), error))
            hooks.turnPlaybackOff();
    }

    const auto desktop = readQuietly(store.publishedDesktopURL());
    std::error_code error;
    // The draft is rebuilt only when none exists; the pending composition wins over the published
    // desktop, and a source that is not a legacy composition or gives no draft leaves the draft
    // absent.
    if (!std::filesystem::exists(store.draftURL(), error)) {
        auto source = readQuietly(store.pendingCompositionURL());
        if (!source)
            source = desktop;
        if (source) {
            if (auto saved = DesktopComposition::legacy(*source)) {
                if (auto draft = DesktopDraft::fromSaved(*saved))
                    store.saveDraft(*draft);
            }
        }
    }

    // An existing recovery is never replaced, so the first kept desktop survives later launches.
    if (!journal.recovery) {
        const auto performer = rawPerformer(desktop ? std::optional<std::string_view>(*desktop) : std::nullopt);
        // The desktop is kept only when its performer is retired and the publication fails to load
        // in any way; a desktop that still loads needs no recovery.
        if (performer && journal.retired.contains(*performer) && !publicationStillLoads(store)) {
            AppUpgradeJournal::Recovery recovery;
            recovery.publication = bytesOf(*desktop);
            if (auto pending = readQuietly(store.pendingCompositionURL()))
                recovery.pending = bytesOf(*pending);
            journal.recovery = std::move(recovery);
        }
    }

    store.saveUpgradeJournal(journal);
}

void reconcileUpgrade(const std::string& identity, const SharedStore& store, const UpgradeHooks& hooks)
{
    reconcileUpgrade(identity, currentPerformerIDs(), store, hooks);
}

void recordInstallation(const SharedStore& store, const std::string& version, std::int64_t build,
    const UpgradeHooks& hooks)
{
    hooks.reconcileDownloadedPerformers(store);
    store.recordInstalling(version, build);
}

std::vector<InstallationStep> installationSteps(const InstallationParticipants& participants)
{
    if (!participants.delegateAlive)
        throw ProductError::storageUnavailable();
    std::vector<InstallationStep> steps;
    if (participants.initialDownload)
        steps.push_back(InstallationStep::cancelInitialDownload);
    if (participants.model) {
        // A present model stops playback itself, so turnPlaybackOff is added only in the other two
        // cases; with both model and library, the library records the installation.
        steps.push_back(InstallationStep::prepareModel);
        steps.push_back(participants.library ? InstallationStep::prepareLibrary : InstallationStep::recordOnModelStore);
    } else if (participants.library) {
        steps.push_back(InstallationStep::prepareLibrary);
        steps.push_back(InstallationStep::turnPlaybackOff);
    } else {
        steps.push_back(InstallationStep::recordOnCapturedStore);
        steps.push_back(InstallationStep::turnPlaybackOff);
    }
    return steps;
}

} // namespace pellowmar
