/*
 * Implements the two migration stages. `migrate` copies each earlier item the app lacks and each
 * setting it has not set, prepares the content folder and writes the identity marker last.
 * `retireLegacyData` runs only after that marker and before the retired one. It verifies the
 * current content and checks for links, then archives the items and the settings suite. It deletes
 * the earlier content and receipts, imports content records, removes the suite and writes the
 * retired marker last. Because each marker comes last, a stage that throws runs again in full.
 */
#include "store/identity-migration.h"

#include "base/file.h"
#include "base/json.h"
#include "store/binary-plist-writer.h"
#include "store/defaults.h"
#include "store/migration-content-access.h"
#include "store/migration-file-operations.h"
#include "store/shared-store.h"

#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

bool isPresent(const fs::path& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present; an error counts
    // as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Made absolute when possible, normalised and stripped of a trailing separator; e.g. "/x/y/"
// becomes "/x/y", while the root itself stays as it is.
fs::path standardised(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        absolute = path;
    absolute = absolute.lexically_normal();
    // "a/b/" and "a/b" name the same container.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

bool isStoreRoot(const fs::path& legacyRoot, const fs::path& storeRoot)
{
    // The comparison is lexical; links are not resolved.
    return standardised(legacyRoot) == standardised(storeRoot);
}

void copyItem(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    // copy_symlinks copies a link as a link instead of its target; any error becomes a FileError.
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        throw FileError("copy", source, error.value());
}

} // namespace

IdentityMigration::Report IdentityMigration::Report::fromJson(const Json& json)
{
    JsonReader reader(json);
    return { reader.required<std::vector<std::string>>("copied"),
        reader.required<std::vector<std::string>>("defaults") };
}

Json IdentityMigration::Report::toJson() const
{
    return JsonWriter().set("copied", copied).set("defaults", defaults).take();
}

const std::vector<std::string>& IdentityMigration::itemNames()
{
    static const std::vector<std::string> names { "desktop.json", "pending-desktop.json",
        "selected-performer.json", "preferences.json", "CloudContent" };
    return names;
}

const std::vector<std::string>& IdentityMigration::settingKeys()
{
    static const std::vector<std::string> keys { "frequency", "language", "live", "quiet", "sound",
        "pendingPlacement" };
    return keys;
}

const std::vector<std::string>& IdentityMigration::receiptNames()
{
    // Builds the nine names "read-0.json" to "read-8.json" once.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (int slot = 0; slot <= 8; ++slot)
            result.push_back("read-" + std::to_string(slot) + ".json");
        return result;
    }();
    return names;
}

std::optional<IdentityMigration::Report> IdentityMigration::migrate(const fs::path& storeRoot,
    const std::optional<fs::path>& legacyRoot, const Defaults* legacyDefaults, Defaults& appDefaults,
    const MigrationContentAccess& content)
{
    const SharedStore store(storeRoot);
    const fs::path stateFolder = store.stateFolder();
    const fs::path marker = stateFolder / identityMarkerName;
    // An existing marker means the stage is done: nothing is read or changed.
    if (isPresent(marker))
        return std::nullopt;

    Report report;
    if (legacyRoot && !isStoreRoot(*legacyRoot, storeRoot)) {
        for (const std::string& name : itemNames()) {
            const fs::path source = *legacyRoot / name;
            const fs::path target = stateFolder / name;
            // The app's own data is never replaced.
            if (!isPresent(source) || isPresent(target))
                continue;
            rejectSymbolicLinks(source);
            try {
                createDirectories(stateFolder);
                copyItem(source, target);
            } catch (...) {
                // Leave no half copy behind: the next launch copies the item
                // again only when its target is missing.
                std::error_code ignored;
                fs::remove_all(target, ignored);
                // Rethrown after cleanup, so the marker is not written and the copy runs again at
                // the next launch.
                throw;
            }
            report.copied.push_back(name);
        }
    }

    if (legacyDefaults) {
        for (const std::string& key : settingKeys()) {
            // A setting the app already holds is kept; only keys the earlier domain holds are
            // copied and reported.
            if (appDefaults.object(key))
                continue;
            if (auto value = legacyDefaults->object(key)) {
                appDefaults.set(key, *value);
                report.defaults.push_back(key);
            }
        }
    }

    // Created even when nothing was copied, since the marker is written there.
    createDirectories(stateFolder);
    if (isPresent(stateFolder / SharedStore::contentStoreName))
        content.prepareContentDirectory();
    // The marker holds the report; an empty report still marks the stage done.
    writeFileAtomically(marker, dumpJson(report.toJson()));
    return report;
}

void IdentityMigration::retireLegacyData(const fs::path& storeRoot, const std::optional<fs::path>& legacyRoot,
    Defaults* legacyDefaults, std::string_view suiteName, const MigrationContentAccess& content)
{
    const SharedStore store(storeRoot);
    const fs::path stateFolder = store.stateFolder();
    if (!legacyRoot || isStoreRoot(*legacyRoot, storeRoot) || isPresent(stateFolder / SharedStore::retiredLegacyMarkerName)
        || !isPresent(stateFolder / identityMarkerName))
        return;

    // The earlier content is deleted below; do that only while the app's own
    // content can stand in for it.
    verifyCurrentContent(content);

    // The root and every item and receipt path are checked before anything is written to the
    // archive.
    rejectSymbolicLink(*legacyRoot);
    std::vector<std::string> checked = itemNames();
    checked.insert(checked.end(), receiptNames().begin(), receiptNames().end());
    for (const std::string& name : checked)
        rejectSymbolicLinks(*legacyRoot / name);

    const fs::path archive = stateFolder / archiveFolderName;
    ensureDirectory(store, archive);
    for (const std::string& name : itemNames()) {
        // The content store is not archived; it is deleted below.
        if (name != SharedStore::contentStoreName)
            mergeDirectory(*legacyRoot / name, archive / name);
    }

    if (legacyDefaults) {
        // Archived as a binary property list before the suite is removed below; a suite that holds
        // nothing writes no file.
        if (auto domain = legacyDefaults->persistentDomain(suiteName)) {
            const Bytes archived = writeBinaryPropertyList(PropertyListValue(std::move(*domain)));
            writeFileAtomically(archive / archivedDefaultsName,
                std::string_view(reinterpret_cast<const char*>(archived.data()), archived.size()));
        }
    }

    std::vector<std::string> removed { std::string(SharedStore::contentStoreName) };
    removed.insert(removed.end(), receiptNames().begin(), receiptNames().end());
    // The content store and the nine receipts; missing ones are skipped, and the first removal
    // that fails throws, leaving the retired marker unwritten.
    for (const std::string& name : removed) {
        const fs::path item = *legacyRoot / name;
        if (!isPresent(item))
            continue;
        std::error_code error;
        fs::remove_all(item, error);
        if (error)
            throw FileError("remove", item, error.value());
    }

    importLegacyContent(*legacyRoot / "Content", archive);

    if (legacyDefaults)
        legacyDefaults->removePersistentDomain(suiteName);

    // Written last, so a failure anywhere above makes the whole stage run again.
    writeFileAtomically(stateFolder / SharedStore::retiredLegacyMarkerName, dumpJson(Json { { "retired", true } }));
}

} // namespace pellowmar
