/*
 * Turns a scan of downloaded content into the settings page's usage figures, and deletes
 * downloaded content. localDataUsage sums bytes per performer id in an ordered map, then splits
 * those sums into performers the current directory lists and ids the directory no longer resolves.
 * removeDownloadedContent builds a fixed list of paths and removes each one that exists, stopping
 * at the first error.
 */
#include "model/local-storage-usage.h"

#include "base/file.h"
#include "content-store/content-library.h"
#include "content/performer-directory.h"
#include "store/downloaded-performer.h"
#include "store/shared-store.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

namespace pellowmar {

LocalDataUsage localDataUsage(const std::vector<LocalContentEntry>& entries, const SharedStore& store)
{
    std::map<std::string, std::int64_t> byPerformer;
    LocalDataUsage usage;
    for (const auto& entry : entries) {
        // Entries with no performer id only add to otherBytes and never become an animation or a
        // retired entry.
        if (entry.performer)
            byPerformer[*entry.performer] += entry.bytes;
        else
            usage.otherBytes += entry.bytes;
    }

    // Held for the loop: a directory installed meanwhile replaces the list.
    const auto listed = PerformerDirectory::performers();
    for (const Performer& performer : *listed) {
        if (const auto sum = byPerformer.find(performer.id); sum != byPerformer.end())
            usage.animations.push_back({performer, sum->second});
    }
    // Ties on bytes are settled by id: 500 bytes for "c" and 300 each for "b" and "a" give c, a,
    // b.
    std::stable_sort(usage.animations.begin(), usage.animations.end(), [](const auto& a, const auto& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.performer.id < b.performer.id;
    });

    std::map<std::string, std::string> names;
    for (const auto& downloaded : readDownloadedPerformers(store))
        names.emplace(downloaded.id, downloaded.name);
    // The map keeps ids in ascending order.
    for (const auto& [id, bytes] : byPerformer) {
        // Only ids the directory cannot resolve become retired entries, so a resolvable id is
        // never counted twice.
        if (PerformerDirectory::performer(id))
            continue;
        const auto name = names.find(id);
        // An id missing from the downloaded-performers record is shown under its own id.
        usage.retired.push_back({id, name != names.end() ? name->second : id, bytes});
    }
    return usage;
}

void removeDownloadedContent(const SharedStore& store)
{
    std::vector<std::filesystem::path> paths {store.contentStoreURL(), store.rootFile(SharedStore::contentStoreName),
        store.cacheFolder() / ContentLibrary::stagingFolderName};
    // Covers slots 0 through 8, so there are nine receipts, each checked at its receipt URL and
    // again under the same file name in the root folder.
    for (int slot = 0; slot <= 8; ++slot) {
        const std::filesystem::path receipt = store.receiptURL(slot);
        paths.push_back(receipt);
        paths.push_back(store.rootFile(receipt.filename().string()));
    }
    for (const auto& path : paths) {
        std::error_code error;
        // A link in the way is removed itself, never what it points to.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        // The path itself is removed, so a symlink is unlinked; any error is thrown and the paths
        // after it are kept.
        std::filesystem::remove_all(path, error);
        if (error)
            throw FileError("remove", path, error.value());
    }
}

} // namespace pellowmar
