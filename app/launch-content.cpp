#include "app/launch-content.h"

#include "base/async-cancellation.h"
#include "content-store/downloaded-performers-reconciliation.h"
#include "content-store/launch-content-check.h"
#include "content/version-index.h"
#include "model/model-start-support.h"
#include "store/shared-store.h"

namespace pellowmar {

namespace {

// Runs `work` and answers what it threw, null when nothing: the launch reports
// a failure in its own place. A cancelled work is no failure and goes on up.
template <class Work>
std::exception_ptr failureOf(Work&& work)
{
    try {
        work();
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

StartContent readStartContent(const VersionIndex& index, VersionIndexes& readings, const SharedStore& store,
    const std::filesystem::path& resources)
{
    StartContent content;
    // The reading side of the store, which is all the model's content needs.
    const ContentLibrary reader(store);
    content.failure = failureOf([&] { content.model = readModelContent(index, store, &reader, resources); });
    if (content.failure)
        return content;
    content.bookkeeping = failureOf([&] { reconcileDownloadedPerformers(store, readings); });
    return content;
}

LaunchContent readLaunchContent(const SharedStore& store, const std::filesystem::path& resources)
{
    LaunchContent content;
    VersionIndexes readings;
    // The upgrade journal's step leaves the list of downloaded performers to
    // here, where the versions are read anyway; housekeeping reads the list.
    content.upgradeFailure = failureOf([&] { reconcileDownloadedPerformers(store, readings); });
    if (content.upgradeFailure)
        return content;
    const ContentLibrary reader(store);
    content.live = reader.launchHousekeeping(&readings);
    if (!content.live)
        return content;
    const VersionIndex& index = *content.live->index;
    content.servesLaunch = validateLaunchContent(reader, index, savedPerformer(store));
    if (content.servesLaunch)
        content.start = readStartContent(index, readings, store, resources);
    else
        content.fallback = launchFallback(reader, index);
    return content;
}

} // namespace pellowmar
