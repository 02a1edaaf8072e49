/*
 * Locates and maintains the downloaded-content store of a SharedStore: version folders, small JSON
 * pointer records that name a version, staging folders under the cache, and a preview pin. Reads
 * look in the current store folder first and fall back to the legacy folder under the store's
 * root, while writes go only to the current folder. The live version is whichever one the current
 * pointer names, and completeness checks are stricter for it. Installation bookkeeping runs on a
 * worker while the content transfer gate is held.
 */
#include "content-store/content-library.h"

#include "base/async-worker.h"
#include "base/file.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content-store/content-pointer.h"
#include "content-store/content-version-name.h"
#include "content-store/downloaded-performers-reconciliation.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory-file.h"
#include "content/product-error.h"
#include "content/version-index.h"
#include "store/upgrade-reconciliation.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

// Linux has no per-folder "exclude from backup" switch; the cache directory tag
// is what the common backup tools (tar --exclude-caches, borg, restic, duplicity)
// honour, and the store can always be downloaded again.
constexpr std::string_view backupExclusionTagName = "CACHEDIR.TAG";
// Backup tools recognise the tag only by its exact first line; the lines after it are free text
// for a person reading the file.
constexpr std::string_view backupExclusionTag = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                                "# This folder holds downloaded pellowmar content, which can be\n"
                                                "# downloaded again; backup tools may skip it.\n";

// An error while checking, such as a denied permission, counts as absent.
bool isPresent(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Failure is ignored, and a missing file is not an error.
void removeQuietly(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

template <class Record>
std::optional<Record> readRecord(const fs::path& path)
{
    try {
        // Only file and JSON errors become nullopt; any other exception escapes to the caller.
        return fromJson<Record>(parseJson(readFile(path)));
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

} // namespace

fs::path ContentLibrary::storeFolder() const
{
    return store_.contentStoreURL();
}

fs::path ContentLibrary::legacyStoreFolder() const
{
    return store_.rootFile(SharedStore::contentStoreName);
}

fs::path ContentLibrary::stagingParent() const
{
    return store_.cacheFolder() / stagingFolderName;
}

void ContentLibrary::prepareContentDirectory() const
{
    const fs::path folder = storeFolder();
    createDirectories(folder);
    const fs::path tag = folder / backupExclusionTagName;
    // The tag is written only when missing, so an existing one is never rewritten.
    if (!isPresent(tag))
        writeFileAtomically(tag, backupExclusionTag);
}

fs::path ContentLibrary::makeStagingDirectory() const
{
    prepareContentDirectory();
    const fs::path parent = stagingParent();
    createDirectories(parent);
    // The returned folder is not created here, only its parent; the random suffix keeps concurrent
    // staging folders apart.
    return parent / (std::string(stagingPrefix) + Uuid::random().toString());
}

fs::path ContentLibrary::pointerFile(std::string_view name) const
{
    const fs::path file = storeFolder() / name;
    // The legacy folder is used only when the file is absent from the current one, so the returned
    // path may not exist.
    return isPresent(file) ? file : legacyStoreFolder() / name;
}

std::optional<std::string> ContentLibrary::readPointer(std::string_view name) const
{
    auto pointer = readRecord<ContentPointer>(pointerFile(name));
    // A version that fails the name check is treated like a missing or malformed pointer.
    if (!pointer || !isContentVersionName(pointer->version))
        return std::nullopt;
    return std::move(pointer->version);
}

std::optional<LiveVersion> ContentLibrary::liveVersion() const
{
    std::optional<std::string> version = readPointer(currentPointerName);
    if (!version)
        return std::nullopt;
    LiveVersion live {std::move(*version), std::nullopt};
    // Stamped after the pointer is read: a pointer replaced in between gives
    // the version read a later stamp, which can cost an older extension's
    // receipt a redraw but never counts one drawn before.
    struct stat status {};
    // If stat fails, `since` stays empty; otherwise seconds and nanoseconds combine, e.g. 10 s and
    // 500000000 ns give 10.5.
    if (::stat(pointerFile(currentPointerName).c_str(), &status) == 0)
        live.since = Date::fromUnixSeconds(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9);
    return live;
}

void ContentLibrary::writePointer(std::string_view name, const std::string& version) const
{
    const fs::path folder = storeFolder();
    std::error_code error;
    // The store folder is never created here: without it this throws a FileError carrying ENOENT,
    // so prepareContentDirectory must have run first.
    if (!fs::is_directory(folder, error))
        throw FileError("write", folder / name, ENOENT);
    writeFileAtomically(folder / name, dumpJson(ContentPointer { version }.toJson()));
}

std::optional<fs::path> ContentLibrary::installedVersion(std::string_view version) const
{
    if (!isContentVersionName(version))
        return std::nullopt;
    fs::path folder = storeFolder() / version;
    if (!isPresent(folder))
        folder = legacyStoreFolder() / version;
    // If the current folder exists without a catalog, the legacy folder is not consulted and the
    // version counts as not installed.
    if (!isPresent(folder / catalogName))
        return std::nullopt;
    return folder;
}

std::optional<std::string> ContentLibrary::preparePreviewPin() const
{
    const fs::path pinFile = storeFolder() / previewPinName;
    auto pin = readRecord<PreviewPin>(pinFile);
    if (!pin)
        return std::nullopt;
    // The pin is consumed: the current pointer returns to the pin's online version if that version
    // is installed, and is deleted otherwise.
    if (pin->online && installedVersion(*pin->online)) {
        try {
            writePointer(currentPointerName, *pin->online);
        } catch (const FileError&) {
        }
    } else {
        removeQuietly(storeFolder() / currentPointerName);
    }
    removeQuietly(pinFile);
    return std::move(pin->version);
}

bool ContentLibrary::isLive(const fs::path& folder) const
{
    const std::optional<std::string> live = readPointer(currentPointerName);
    const std::optional<fs::path> liveFolder = live ? installedVersion(*live) : std::nullopt;
    std::error_code error;
    // equivalent compares file identity, so a legacy path and a current path to the same folder
    // match; an error gives false.
    return liveFolder && fs::equivalent(*liveFolder, folder, error);
}

ContentCatalog ContentLibrary::loadVersionCatalog(const fs::path& folder) const
{
    return loadContentCatalog(folder / catalogName, isLive(folder));
}

bool ContentLibrary::hasCompleteFiles(const Performer& performer, const fs::path& folder) const
{
    const VersionIndex index = VersionIndex::read(folder);
    if (!index.manifest())
        return false;
    if (isLive(folder)) {
        // The live version's directory is the running app's.
        try {
            // For the live version, the install directory must be readable; any file, JSON or
            // product error counts as incomplete files.
            index.installDirectory();
        } catch (const FileError&) {
            return false;
        } catch (const JsonError&) {
            return false;
        } catch (const ProductError&) {
            return false;
        }
    }
    return index.hasCompleteFiles(performer);
}

bool ContentLibrary::hasCompleteFiles(const Performer& performer, const VersionIndex& index) const
{
    // The same rule as above, asked of the index instead of rereading it from disk.
    if (isLive(index.folder()) && !index.directoryInstallable())
        return false;
    return index.hasCompleteFiles(performer);
}

std::vector<Performer> ContentLibrary::performersWithCompleteFiles(const VersionIndex& index) const
{
    if (isLive(index.folder()) && !index.directoryInstallable())
        return {};
    return index.performersWithCompleteFiles();
}

QCoro::Task<> ContentLibrary::prepareForInstallation(std::string version, std::int64_t build,
    CancellationToken cancellation)
{
    ContentTransfers& gate = transfers_;
    // The store is copied into the coroutine frame so the worker lambda can own its own copy.
    SharedStore store = store_;
    co_await gate.enter();
    // The hold releases the gate when the coroutine ends, whether it returns or throws.
    ContentTransfers::Hold hold(gate);
    // Cancellation is honoured only up to this point, once the gate has been entered.
    cancellation.throwIfCancelled();
    // Once started, the work runs to its end before the gate is left: a wait
    // that a cancellation cut short would let the next content operation in
    // while the journal is still being written.
    auto work = [store = std::move(store), version = std::move(version), build] {
        // The first hook reconciles downloaded performers with the target store, and the second
        // does nothing.
        const UpgradeHooks hooks { [](const SharedStore& target) { reconcileDownloadedPerformers(target); }, [] {} };
        recordInstallation(store, version, build, hooks);
    };
    // A default token is passed so that the worker's run is not cut short.
    co_await runOnWorker(CancellationToken(), std::move(work));
}

} // namespace pellowmar
