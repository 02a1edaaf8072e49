#pragma once
// What the model needs of the local content store beyond what ContentLibrary
// offers itself: installing one performer's files, pruning performers no
// state uses, and the scan and removal of downloaded files behind the local
// data section. The shell fills it from content-store; tests give fakes.
#include "base/async-cancellation.h"
#include "content-store/local-content-storage.h"
#include "content/performer.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class SharedStore;
class VersionIndex;

// One stored file of downloaded content, as the content store's scan lists it.
using LocalContentEntry = LocalContentStorage::Entry;

class ContentHooks {
public:
    virtual ~ContentHooks() = default;

    // Adds the performer's missing files to the current content version and
    // answers that version's index files as the install read them (its
    // folder among them). `progress` gets fractions 0 to 1 from any
    // thread. Called only while the caller holds the content gate. Once `token`
    // is cancelled the install stops at its next step, removes what it staged
    // and throws CancelledError; the version folder then holds none of the
    // performer's new files. Throws ContentError or the file system's errors.
    virtual QCoro::Task<std::shared_ptr<const VersionIndex>> installPerformer(Performer performer,
        std::function<void(double)> progress, CancellationToken token)
        = 0;

    // Removes the downloaded files of performers no local state uses, inside
    // the content gate. Callers ignore its errors.
    virtual QCoro::Task<> pruneUnusedPerformers() = 0;

    // Every downloaded-content file of the store: the version folders, the
    // staging folder and the widget receipts. Never follows a symbolic link.
    // Blocking; called on a worker thread. Throws the file system's errors and
    // CancelledError.
    virtual std::vector<LocalContentEntry> storageEntries(const SharedStore& store,
        const CancellationToken& token) const
        = 0;

    // Deletes one performer's downloaded files, its entries in the version
    // manifests and the receipts that show its scenes. Blocking; called on a
    // worker thread. Throws.
    virtual void removePerformerFiles(const SharedStore& store, const std::string& performer) const = 0;
};

} // namespace pellowmar
