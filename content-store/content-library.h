#pragma once
#include "base/async-cancellation.h"
#include "content-store/content-preview-pin.h"
#include "content-store/content-transfers.h"
#include "store/shared-store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

struct Performer;

// The one object per process that owns the local content store inside the
// group container: one folder per installed content version, the pointers
// "current.json" (the live version) and "staged.json" (a version that goes live
// at the next launch), an optional preview pin, and the staging folders of
// downloads in the caches area. It also holds the gate that lets one content
// operation run at a time.
//
// The store operations are synchronous and run on the caller's thread. Readers
// never throw: anything missing, unreadable or badly named counts as absent.
// Writers throw the file system's error unchanged. The widget extension reads
// "current.json" and the version folder it names at any time, so pointers are
// only ever replaced atomically.
class ContentLibrary {
public:
    using PreviewPin = ContentPreviewPin;

    static constexpr std::string_view currentPointerName = "current.json";
    static constexpr std::string_view stagedPointerName = "staged.json";
    static constexpr std::string_view previewPinName = "preview.json";
    static constexpr std::string_view catalogName = "catalog.json";
    static constexpr std::string_view installedManifestName = ".manifest.json";
    static constexpr std::string_view remoteManifestName = ".remote-manifest.json";
    static constexpr std::string_view stagingFolderName = "ContentStaging";
    static constexpr std::string_view stagingPrefix = ".staging-";

    explicit ContentLibrary(SharedStore store);
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    const SharedStore& store() const { return store_; }
    ContentTransfers& transfers() { return transfers_; }

    // "CloudContent" in the state folder, where the store lies now.
    std::filesystem::path storeFolder() const;
    // "CloudContent" directly under the container root, where it lay before
    // storage layout 2; pointer and version lookups still fall back to it.
    std::filesystem::path legacyStoreFolder() const;
    // "ContentStaging" in the caches folder: the parent of every staging folder.
    std::filesystem::path stagingParent() const;

    // Creates the store folder and marks it as not worth backing up.
    void prepareContentDirectory() const;
    // Prepares the store, creates the staging parent and names a fresh staging
    // folder in it (".staging-" and a new UUID). The folder itself is not
    // created: the first file written into it creates it.
    std::filesystem::path makeStagingDirectory() const;

    // The version named by the pointer file (`currentPointerName` or
    // `stagedPointerName`): the store's file when it exists, else the older
    // location's. No value for a missing, unreadable or undecodable file, or a
    // name that is not a version name.
    std::optional<std::string> readPointer(std::string_view name) const;
    // Replaces the pointer file in the store atomically. The store folder must
    // exist; it is not created here.
    void writePointer(std::string_view name, const std::string& version) const;

    // The folder of an installed version: the store's folder of that name when it
    // exists, else the older location's, and only when it holds "catalog.json".
    std::optional<std::filesystem::path> installedVersion(std::string_view version) const;

    // Whether the version in `folder` can host the performer: a well-formed
    // manifest, a catalog that loads, the performer among the version's
    // supported performers, and every file of its scenes and sprites present.
    // Only the live version's performer directory is installed for the process
    // on the way; asking about a staged or previewed version changes nothing.
    bool hasCompleteFiles(const Performer& performer, const std::filesystem::path& folder) const;

    // Honours and removes "preview.json": the live pointer returns to the pin's
    // `online` version when that is installed and is removed otherwise. Answers
    // the pinned version, or no value (changing nothing) when there is no
    // readable pin. Removals and the pointer write are best effort.
    std::optional<std::string> preparePreviewPin() const;

    // Records the app update about to be installed, in turn with every other
    // content operation: waits for the gate; unless `cancellation` fired by
    // then, checks the downloaded-performer list against the store and records
    // `version` and `build` as installing in the upgrade journal, on a worker
    // thread; leaves the gate on every path. Throws CancelledError, or the
    // store's FileError or JsonError (the journal is then unchanged). The library
    // must outlive the task; it lives for the whole process.
    QCoro::Task<> prepareForInstallation(std::string version, std::int64_t build, CancellationToken cancellation);

private:
    SharedStore store_;
    ContentTransfers transfers_;
};

} // namespace pellowmar
