#pragma once
#include "base/async-cancellation.h"
#include "store/shared-store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The accounting and removal of downloaded content: every stored file with its
// size on disk and the performer it belongs to, the removal of one performer's
// files with the repair of the manifests they were listed in, and the prune of
// retired performers. Works on the group container's files only, never talks
// to the content service, and never follows or counts a symbolic link. Every
// operation blocks; run it on a worker.
class LocalContentStorage {
public:
    struct Entry {
        std::filesystem::path url;
        std::int64_t bytes = 0; // allocated on disk
        std::optional<std::string> performer; // none for shared files, staging files and receipts
        bool operator==(const Entry&) const = default;
    };

    explicit LocalContentStorage(SharedStore store);

    // Every stored file: the content store, then the staging folders, then the
    // widget receipts, in the order found. One pass; sizes come from the
    // directory walk, no stored file is opened. Throws FileError: EACCES when the
    // store folder itself is a link, EPERM for a link in the staging folders,
    // the first listing or reading error otherwise; CancelledError between
    // files of the store when `token` is cancelled.
    std::vector<Entry> entries(const CancellationToken& token = {}) const;

    // Removes the performer's files (its portraits stay: they are shared),
    // drops them from the ".manifest.json" of each version folder they lay in
    // (keeping the old manifest as ".remote-manifest.json" where there was
    // none), and removes the receipts of slots showing one of its scenes.
    // Throws the first FileError; what was removed before it stays removed.
    void removePerformer(const std::string& id) const;

    // Removes the files of performers an app update retired that nothing of the
    // local state refers to any more. Removes nothing while an update is being
    // installed. Throws when the upgrade journal or the draft exists but cannot
    // be read.
    static void pruneUnusedPerformers(const SharedStore& store);

private:
    SharedStore store_;
};

} // namespace pellowmar
