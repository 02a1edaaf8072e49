/*
 * Adapts the content library, the shared store and the self-updater to the hook interfaces that
 * the model, the migrations and the upgrade steps call, each adapter forwarding straight to the
 * real object. The lambdas in contentAccess capture the library by reference, and both hook
 * classes hold references, so the library and updater must outlive whatever is returned here. The
 * cast check built here is handed to every performer install that goes through
 * LibraryContentHooks.
 */
#include "app/app-hooks.h"

#include "content-store/downloaded-performers-reconciliation.h"
#include "content-store/local-content-storage.h"
#include "content/version-index.h"
#include "model/user-settings.h"
#include "stage/cast-loading.h"
#include "updater/app-updater.h"

namespace pellowmar {

ContentLibrary::PerformerCheck castCheck()
{
    return [](const VersionIndex& version, const Performer& performer) {
        // Loads only this one performer's cast against the version; anything loadCastOnly throws
        // leaves the check and reaches whoever ran it.
        loadCastOnly(version, std::set<std::string> {performer.id});
    };
}

MigrationContentAccess contentAccess(const ContentLibrary& library)
{
    MigrationContentAccess access;
    // Each lambda captures the library by reference, so calling any of them after the library is
    // destroyed reads a dangling reference.
    access.prepareContentDirectory = [&library] { library.prepareContentDirectory(); };
    access.currentVersion = [&library] { return library.readPointer(ContentLibrary::currentPointerName); };
    access.installedVersion = [&library](std::string_view version) { return library.installedVersion(version); };
    return access;
}

UpgradeHooks upgradeHooks(std::shared_ptr<Defaults> defaults)
{
    UpgradeHooks hooks;
    hooks.reconcileDownloadedPerformers = [](const SharedStore& store) { reconcileDownloadedPerformers(store); };
    // The shared pointer is moved into the lambda, which keeps Defaults alive for as long as the
    // hooks exist; the hook writes false to the live setting.
    hooks.turnPlaybackOff = [defaults = std::move(defaults)] { settings::live.write(*defaults, false); };
    return hooks;
}

LibraryContentHooks::LibraryContentHooks(ContentLibrary& library)
    : library_(library)
{
}

QCoro::Task<std::shared_ptr<const VersionIndex>> LibraryContentHooks::installPerformer(Performer performer,
    std::function<void(double)> progress, CancellationToken token)
{
    // Adds castCheck so that each install runs the cast check before the library finishes it.
    co_return co_await library_.installPerformer(std::move(performer), std::move(progress), castCheck(),
        std::move(token));
}

QCoro::Task<> LibraryContentHooks::pruneUnusedPerformers() { co_await library_.pruneUnusedPerformers(); }

std::vector<LocalContentEntry> LibraryContentHooks::storageEntries(const SharedStore& store,
    const CancellationToken& token) const
{
    // A new LocalContentStorage is built over the store on each call, so no state is kept between
    // calls.
    return LocalContentStorage(store).entries(token);
}

void LibraryContentHooks::removePerformerFiles(const SharedStore& store, const std::string& performer) const
{
    LocalContentStorage(store).removePerformer(performer);
}

AppUpdaterHooks::AppUpdaterHooks(AppUpdater& updater)
    : updater_(updater)
{
}

void AppUpdaterHooks::checkForUpdates() { updater_.checkForUpdates(); }

QObject* AppUpdaterHooks::viewObject() const { return &updater_; }

} // namespace pellowmar
