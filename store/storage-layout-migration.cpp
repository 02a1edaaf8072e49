/*
 * Carries a container from the root-level layout into layout 2 in a fixed order: state files and
 * the content store into the state folder, staging folders and receipts into the cache folder,
 * then content preparation and last the layout marker. Each move goes through mergeDirectory, and
 * because the first failure is thrown, the marker is written only once every earlier step has
 * succeeded.
 */
#include "store/storage-layout-migration.h"

#include "base/file.h"
#include "base/json.h"
#include "store/identity-migration.h"
#include "store/migration-content-access.h"
#include "store/migration-file-operations.h"
#include "store/shared-store.h"

#include <array>
#include <string_view>
#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> rootStateFiles { "desktop.json", "pending-desktop.json",
    "selected-performer.json", "preferences.json", "migrated-from-dorvel.json" };
constexpr std::string_view stagingPrefix = ".staging-";
constexpr std::string_view stagingFolderName = "ContentStaging";

bool isPresent(const fs::path& path)
{
    std::error_code error;
    // symlink_status makes a symbolic link, even a dangling one, count as present; a failed status
    // check counts as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

} // namespace

void migrateStorageLayout(const SharedStore& store, const MigrationContentAccess& content)
{
    const fs::path& root = store.root();
    const fs::path stateFolder = store.stateFolder();
    const fs::path cacheFolder = store.cacheFolder();
    ensureDirectory(store, stateFolder);
    ensureDirectory(store, cacheFolder);

    for (const std::string_view name : rootStateFiles)
        mergeDirectory(root / name, stateFolder / name);

    const fs::path contentFolder = stateFolder / SharedStore::contentStoreName;
    mergeDirectory(root / SharedStore::contentStoreName, contentFolder);

    // Download staging once lived inside the content store; it belongs with the
    // caches. The listing is taken first, as the merges change the folder.
    std::vector<fs::path> staging;
    std::error_code error;
    fs::directory_iterator listing(contentFolder, error);
    for (const fs::directory_iterator end; !error && listing != end; listing.increment(error)) {
        if (listing->path().filename().string().starts_with(stagingPrefix))
            staging.push_back(listing->path());
    }
    // A listing that fails part way is dropped whole, so no staging folder is moved this launch
    // and the next launch tries again.
    if (error)
        staging.clear();
    for (const fs::path& entry : staging)
        mergeDirectory(entry, cacheFolder / stagingFolderName / entry.filename());

    for (const std::string& name : IdentityMigration::receiptNames()) {
        const fs::path old = root / name;
        const fs::path current = cacheFolder / name;
        if (!isPresent(current)) {
            // With no receipt in the cache folder yet, the root one is moved across.
            mergeDirectory(old, current);
            continue;
        }
        // A receipt in the cache folder is newer than any left in the root,
        // whatever it says; the old one is dropped, not compared.
        rejectSymbolicLinks(old);
        if (isPresent(old)) {
            fs::remove(old, error);
            // A failed removal is thrown, which stops the migration before the marker is written.
            if (error)
                throw FileError("remove", old, error.value());
        }
    }

    if (isPresent(contentFolder))
        content.prepareContentDirectory();

    const fs::path marker = store.layoutMarkerURL();
    // An existing marker is never rewritten.
    if (!isPresent(marker))
        writeFileAtomically(marker, dumpJson(Json { { "layout", 2 } }));
}

} // namespace pellowmar
