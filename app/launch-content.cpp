#include "app/launch-content.h"

#include "content-store/downloaded-performers-reconciliation.h"
#include "content-store/launch-content-check.h"
#include "content/version-index.h"
#include "model/model-start-support.h"
#include "store/shared-store.h"

namespace pellowmar {

StartContent readStartContent(const VersionIndex& index, VersionIndexes& readings, const SharedStore& store,
    const std::filesystem::path& resources)
{
    StartContent content;
    // The reading side of the store, which is all the model's content needs.
    const ContentLibrary reader(store);
    try {
        content.model = readModelContent(index, store, &reader, resources);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        content.failure = std::current_exception();
        return content;
    }
    try {
        reconcileDownloadedPerformers(store, readings);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        content.bookkeeping = std::current_exception();
    }
    return content;
}

LaunchContent readLaunchContent(const SharedStore& store, const std::filesystem::path& resources)
{
    LaunchContent content;
    VersionIndexes readings;
    // The upgrade journal's step leaves the list of downloaded performers to
    // here, where the versions are read anyway; housekeeping reads the list.
    try {
        reconcileDownloadedPerformers(store, readings);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        content.upgradeFailure = std::current_exception();
        return content;
    }
    const ContentLibrary reader(store);
    content.live = reader.launchHousekeeping(&readings);
    if (!content.live)
        return content;
    const VersionIndex& index = *content.live->index;
    content.servesLaunch = validateLaunchContent(reader, index, savedPerformer(store));
    if (content.servesLaunch)
        content.start = readStartContent(index, readings, store, resources);
    return content;
}

} // namespace pellowmar
