/*
 * Lists every file of the content store, its staging folders and the widget receipts with the
 * bytes each takes on disk and the performer it is attributed to, then uses that listing to take
 * one performer's files away. Attribution decides the owner of each store file, caching one scene
 * table per version folder for the length of one listing. removePerformer lists afresh, removes
 * the matching files, trims the installed manifest of each version folder they lay in, then drops
 * the receipts showing that performer's scenes. The prune picks retired performers that nothing
 * refers to any more and removes each one in turn, with the library's coroutine holding its
 * transfer gate until the worker is done.
 */
#include "content-store/local-content-storage.h"

#include "base/async-worker.h"
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-library.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "content/performer-directory.h"
#include "content/saved-desktop-draft.h"
#include "content/scene-identity.h"
#include "content/scene-pool.h"
#include "store/app-upgrade-journal.h"
#include "store/downloaded-performer.h"
#include "store/migration-file-operations.h"
#include "store/raw-state-readers.h"
#include "store/widget-receipt.h"

#include <cerrno>
#include <map>
#include <set>
#include <sys/stat.h>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

// Slots 0 through 8 are checked, both when listing receipts and when removing them.
constexpr int receiptSlots = 9;

// Size and kind of one item as the directory walk gives them, the item itself
// never followed. The allocated size is what removing it frees.
struct ItemInfo {
    bool regular = false;
    bool link = false;
    std::int64_t bytes = 0;
};

// lstat reports a link as a link rather than its target; st_blocks counts 512-byte units, so a
// 10-byte file that occupies 8 blocks counts as 4096 bytes.
ItemInfo lstatInfo(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        throw FileError("read the size of", path, errno);
    return {S_ISREG(info.st_mode), S_ISLNK(info.st_mode), std::int64_t(info.st_blocks) * 512};
}

// Turns a failed step of a directory walk into the FileError that entries throws, carrying the
// error code's value.
void throwListing(const fs::path& path, const std::error_code& error)
{
    throw FileError("list", path, error.value());
}

// Who owns a file of the store, by the rules of attribution: the scene
// pictures of its version's catalog, then the downloaded performers' recorded
// scenes and sprite folders, then the sprite folders of the current directory.
// A portrait is shared, whoever's folder it lies in.
class Attribution {
public:
    Attribution(fs::path storeFolder, std::vector<DownloadedPerformer> downloaded)
        : storeFolder_(std::move(storeFolder))
        , downloaded_(std::move(downloaded))
        , current_(PerformerDirectory::performers())
    {
    }

    // The first path component below the store folder is the version and the remainder is the path
    // inside it, so "<store>/v7/Design/a.png" gives "v7" and "Design/a.png". A file lying directly
    // in the store folder contains no slash and belongs to nobody.
    std::optional<std::string> performerOf(const fs::path& file)
    {
        const std::string relative = file.lexically_relative(storeFolder_).generic_string();
        const std::size_t slash = relative.find('/');
        if (slash == std::string::npos)
            return std::nullopt;
        const std::string version = relative.substr(0, slash);
        const std::string rest = relative.substr(slash + 1);

        const auto& scenes = scenesOf(version);
        if (const auto found = scenes.find(rest); found != scenes.end())
            return found->second;
        // Downloaded entries are tried in list order and the first that matches wins; each entry's
        // scenes and current sprite are checked before its earlier sprites.
        for (const DownloadedPerformer& entry : downloaded_) {
            if (entry.scenes.contains(rest) || inSpriteFolder(rest, entry.sprite))
                return entry.id;
            if (entry.previousSprites) {
                for (const std::string& sprite : *entry.previousSprites) {
                    if (inSpriteFolder(rest, sprite))
                        return entry.id;
                }
            }
        }
        for (const Performer& performer : *current_) {
            if (inSpriteFolder(rest, performer.sprite))
                return performer.id;
        }
        return std::nullopt;
    }

private:
    // The trailing slash keeps sprite "a" from claiming "ab/x.png". The portrait is left out
    // because it is shared.
    static bool inSpriteFolder(const std::string& rest, const std::string& sprite)
    {
        return rest.starts_with(sprite + "/") && rest != sprite + "/portrait.png";
    }

    // Scene picture path -> performer, from the version's catalog, read once per
    // scan. A catalog that does not load (or is a link) gives an empty table.
    const std::map<std::string, std::string>& scenesOf(const std::string& version)
    {
        // The lookup comes before operator[]. An empty table, for a missing catalog or a linked
        // one, is cached as well, so that catalog is never looked at again within the same scan.
        const auto known = tables_.find(version);
        if (known != tables_.end())
            return known->second;
        std::map<std::string, std::string>& table = tables_[version];
        const fs::path catalogFile = storeFolder_ / version / ContentLibrary::catalogName;
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(catalogFile, error))) {
            try {
                const ContentCatalog catalog = loadContentCatalog(catalogFile, false);
                for (const WorldScene& scene : ScenePool(catalog)) {
                    if (!scene.performer.empty())
                        table["Design/" + scene.file] = scene.performer;
                }
            } catch (const std::exception&) {
                // A catalog that throws partway through leaves no half-filled table behind.
                table.clear();
            }
        }
        return table;
    }

    fs::path storeFolder_;
    std::vector<DownloadedPerformer> downloaded_;
    std::shared_ptr<const std::vector<Performer>> current_;
    // Keyed by version folder name; lives only as long as one call of entries.
    std::map<std::string, std::map<std::string, std::string>> tables_;
};

} // namespace

LocalContentStorage::LocalContentStorage(SharedStore store)
    : store_(std::move(store))
{
}

std::vector<LocalContentStorage::Entry> LocalContentStorage::entries(const CancellationToken& token) const
{
    std::vector<Entry> result;
    const ContentLibrary library(store_);
    const fs::path storeFolder = library.storeFolder();
    std::error_code error;

    // A store folder that is itself a link is refused with EACCES before any walk, so nothing is
    // reached through it.
    if (fs::exists(fs::symlink_status(storeFolder, error))) {
        if (fs::is_symlink(fs::symlink_status(storeFolder, error)))
            throw FileError("read", storeFolder, EACCES);
        Attribution attribution(storeFolder, readDownloadedPerformers(store_));
        fs::recursive_directory_iterator walk(storeFolder, error);
        if (error)
            throwListing(storeFolder, error);
        // increment(error) is used instead of ++, so that a listing failure becomes a FileError
        // naming the item where the walk stopped.
        for (const fs::recursive_directory_iterator end; walk != end;) {
            token.throwIfCancelled();
            const fs::path item = walk->path();
            const ItemInfo info = lstatInfo(item);
            // The link is neither listed nor descended into; other kinds that are not regular
            // files, such as folders, are walked but not listed.
            if (info.link)
                walk.disable_recursion_pending();
            else if (info.regular)
                result.push_back({item, info.bytes, attribution.performerOf(item)});
            walk.increment(error);
            if (error)
                throwListing(item, error);
        }
    }

    const fs::path staging = library.stagingParent();
    if (fs::exists(fs::symlink_status(staging, error))) {
        rejectSymbolicLinks(staging);
        fs::recursive_directory_iterator walk(staging, error);
        // A staging walk that cannot start is skipped silently, unlike the store walk, and no
        // cancellation is checked in this loop.
        if (!error) {
            for (const fs::recursive_directory_iterator end; walk != end;) {
                const fs::path item = walk->path();
                const ItemInfo info = lstatInfo(item);
                if (info.regular)
                    result.push_back({item, info.bytes, std::nullopt});
                walk.increment(error);
                if (error)
                    throwListing(item, error);
            }
        }
    }

    for (int slot = 0; slot < receiptSlots; ++slot) {
        const fs::path receipt = store_.receiptURL(slot);
        if (!fs::exists(fs::symlink_status(receipt, error)))
            continue;
        const ItemInfo info = lstatInfo(receipt);
        if (info.regular)
            result.push_back({receipt, info.bytes, std::nullopt});
    }
    return result;
}

// entries() runs with a default token, so this listing cannot be cancelled. Files are removed
// first; a failure throws at once and leaves the earlier removals, the manifests and the receipts
// as they are.
void LocalContentStorage::removePerformer(const std::string& id) const
{
    std::vector<fs::path> removed;
    for (const Entry& entry : entries()) {
        if (entry.performer != id)
            continue;
        std::error_code error;
        fs::remove(entry.url, error);
        if (error)
            throw FileError("remove", entry.url, error.value());
        removed.push_back(entry.url);
    }

    // The manifests of the version folders the files came from.
    std::map<fs::path, std::set<std::string>> byFolder;
    for (const fs::path& file : removed) {
        // Relative paths are kept with generic slashes so that they compare equal to the
        // manifest's file paths.
        const fs::path folder = store_.contentURL(file);
        byFolder[folder].insert(file.lexically_relative(folder).generic_string());
    }
    for (const auto& [folder, paths] : byFolder) {
        std::string bytes;
        ContentManifest manifest;
        try {
            // The raw bytes are kept so that the untrimmed manifest can be saved exactly as it was
            // read.
            bytes = readFile(folder / ContentLibrary::installedManifestName, FollowLinks::no, maxManifestBytes);
            manifest = ContentManifest::fromJson(*ParsedJson(bytes));
        } catch (const FileError&) {
            continue;
        } catch (const JsonError&) {
            continue;
        }
        if (!manifest.isValid())
            continue;
        std::error_code error;
        // An existing remote manifest is never overwritten, so a second removal does not replace
        // the copy saved first with an already trimmed one.
        if (!fs::exists(fs::symlink_status(folder / ContentLibrary::remoteManifestName, error)))
            writeFileAtomically(folder / ContentLibrary::remoteManifestName, bytes);
        // Captured under a name of its own: clang before 16 cannot capture a
        // structured binding.
        std::erase_if(manifest.files, [&removed = paths](const ContentManifest::File& file) { return removed.contains(file.path); });
        writeFileAtomically(folder / ContentLibrary::installedManifestName, dumpJson(manifest.toJson()));
    }

    // The receipts of slots that show one of its scenes.
    for (int slot = 0; slot < receiptSlots; ++slot) {
        const fs::path file = store_.receiptURL(slot);
        std::optional<WidgetReceipt> receipt;
        try {
            if (const auto bytes = readFileIfExists(file, FollowLinks::no))
                receipt = WidgetReceipt::fromJson(parseJson(*bytes));
        } catch (const FileError&) {
        } catch (const JsonError&) {
        }
        if (!receipt)
            continue;
        // Unreadable or unparsable receipts are left alone; only a receipt whose scene identity
        // names this performer is removed.
        const std::optional<SceneIdentity> scene = SceneIdentity::identity(receipt->scene);
        if (!scene || scene->performer != id)
            continue;
        std::error_code error;
        fs::remove(file, error);
        if (error)
            throw FileError("remove", file, error.value());
    }
}

// The upgrade journal is loaded first, and nothing happens while an update is installing. The
// surviving candidates are the retired ids minus those the current directory lists and those still
// in use.
void LocalContentStorage::pruneUnusedPerformers(const SharedStore& store)
{
    std::error_code error;
    // A journal that exists must be read: its retired list is the whole point.
    const AppUpgradeJournal journal = store.loadUpgradeJournal();
    if (journal.installing)
        return;
    // The loaded draft is discarded; loading it only makes an unreadable draft throw before any
    // file is removed.
    if (fs::exists(store.draftURL(), error))
        store.loadDraft();

    std::set<std::string> candidates = journal.retired;
    for (const std::string& id : currentPerformerIDs())
        candidates.erase(id);
    for (const std::string& id : store.performersInUse())
        candidates.erase(id);
    // Each removal builds a fresh storage object and walks the store again, so three candidates
    // cost three full walks.
    for (const std::string& id : candidates)
        LocalContentStorage(store).removePerformer(id);
}

// Waits to enter transfers_ and holds it until the prune returns. Cancellation is honoured only
// before the work begins.
QCoro::Task<> ContentLibrary::pruneUnusedPerformers(CancellationToken token)
{
    co_await transfers_.enter();
    const ContentTransfers::Hold hold(transfers_);
    token.throwIfCancelled();
    // Awaited to its end whatever the token says: the gate stays held while
    // files are being removed.
    auto prune = [store = store_] { LocalContentStorage::pruneUnusedPerformers(store); };
    // An empty token means that cancelling the caller cannot stop the worker midway.
    co_await runOnWorker(CancellationToken(), std::move(prune));
}

} // namespace pellowmar
