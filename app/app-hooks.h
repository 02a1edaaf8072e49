#pragma once
// What the model reaches of the content store and the self-updater, given by
// the app over the real objects.
#include "content-store/content-library.h"
#include "model/content-hooks.h"
#include "model/updater-hooks.h"
#include "store/migration-content-access.h"
#include "store/upgrade-reconciliation.h"

namespace pellowmar {

class AppUpdater;
class Defaults;

// The cast check of every download: the version folder's catalog and the
// performer's cast load, or what the load throws passes on.
ContentLibrary::PerformerCheck castCheck();

// The migrations' view of the content store, over `library`, which must
// outlive it.
MigrationContentAccess contentAccess(const ContentLibrary& library);

// The upgrade steps' view of the app: the downloaded-performer check and
// turning playback off in `defaults`.
UpgradeHooks upgradeHooks(std::shared_ptr<Defaults> defaults);

class LibraryContentHooks : public ContentHooks {
public:
    // The library outlives the hooks.
    explicit LibraryContentHooks(ContentLibrary& library);

    QCoro::Task<std::shared_ptr<const VersionIndex>> installPerformer(Performer performer,
        std::function<void(double)> progress, CancellationToken token) override;
    QCoro::Task<> pruneUnusedPerformers() override;
    std::vector<LocalContentEntry> storageEntries(const SharedStore& store,
        const CancellationToken& token) const override;
    void removePerformerFiles(const SharedStore& store, const std::string& performer) const override;

private:
    ContentLibrary& library_;
};

class AppUpdaterHooks : public UpdaterHooks {
public:
    // The updater outlives the hooks.
    explicit AppUpdaterHooks(AppUpdater& updater);

    void checkForUpdates() override;
    // The updater.
    QObject* viewObject() const override;

private:
    AppUpdater& updater_;
};

} // namespace pellowmar
