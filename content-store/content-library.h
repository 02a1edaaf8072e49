#pragma once
#include "base/async-cancellation.h"
#include "base/date.h"
#include "content-store/content-preview-pin.h"
#include "content-store/content-remote.h"
#include "content-store/content-transfers.h"
#include "content-store/transfer-pace.h"
#include "content/content-manifest.h"
#include "store/shared-store.h"
#include "store/widget-receipt.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellowmar {

struct ContentCatalog;
class ContentNetworkThread;
struct Performer;
class ContentError;
class ReplySink;
class VersionIndex;
class VersionIndexes;

// The one object per process that owns the local content store inside the
// group container: one folder per installed content version, the pointers
// "current.json" (the live version) and "staged.json" (a version that goes live
// at the next launch), an optional preview pin, and the staging folders of
// downloads in the caches area. It also holds the gate that lets one content
// operation run at a time, and the client of the content service.
//
// The store operations are synchronous and run on the caller's thread. Readers
// never throw: anything missing, unreadable or badly named counts as absent.
// Writers throw the file system's error unchanged. The widget extension reads
// "current.json" and the version folder it names at any time, so pointers are
// only ever replaced atomically.
//
// The asynchronous operations (requests, downloads, sync, install, prune) are
// coroutines of the thread that calls them, normally the main thread, which
// must run a Qt event loop. Their file work and hashing run on worker threads,
// and every request and transfer on the library's own network thread, which
// hands its results back; progress reaches the caller on its own thread. The
// library must outlive every task it starts: its destructor cancels the
// transfers still running, waits for them and ends the network thread, and
// a task that was still waiting for them then never resumes. Their
// cancellation is the token's: a cancelled operation throws CancelledError.
class ContentLibrary {
public:
    using PreviewPin = ContentPreviewPin;
    // Seconds since 1970 by the local clock.
    using Clock = std::function<double()>;
    // Receives the fraction of manifest bytes done; called on the operation's
    // own thread.
    using Progress = std::function<void(double)>;
    // Checks that a version can host a performer (loads its cast): the
    // version's index files as read once for the whole download, in the
    // folder its files are staged in. Throws what the check finds. Runs on a
    // worker thread.
    using PerformerCheck = std::function<void(const VersionIndex& version, const Performer& performer)>;
    // Installed files by the digest their version's manifest lists them with.
    using LocalFileIndex = std::unordered_map<std::string, std::filesystem::path>;

    // What launch housekeeping settled on: the live version's folder, and
    // whether the content changed since the last run (a promoted or previewed
    // version), so the widgets must be redrawn; and the live version's index
    // files as housekeeping read them, for the launch to ask and load.
    struct LiveContent {
        std::filesystem::path folder;
        bool changed = false;
        std::shared_ptr<const VersionIndex> index;
    };

    // Seconds between the service's "Date" and our corrected clock that a
    // refused request may show before the refusal is put down to a wrong
    // clock: less is travel time and the service's own rounding.
    static constexpr double clockTolerance = 120;
    // Transfers in flight at most, for one operation and, since operations
    // pass the gate one at a time, for the whole app.
    static constexpr int maxTransfers = 4;
    // The most bytes of a document the service sends without a size from a
    // manifest: the manifest itself. The demo version's lists 277 files in
    // 37 KB, about 135 bytes a file; this leaves room for some 60,000.
    static constexpr std::int64_t maxDocumentBytes = std::int64_t(8) << 20;

    static constexpr std::string_view currentPointerName = "current.json";
    static constexpr std::string_view stagedPointerName = "staged.json";
    static constexpr std::string_view previewPinName = "preview.json";
    static constexpr std::string_view catalogName = "catalog.json";
    static constexpr std::string_view installedManifestName = ContentManifest::installedCopyName;
    static constexpr std::string_view remoteManifestName = ContentManifest::remoteCopyName;
    static constexpr std::string_view stagingFolderName = "ContentStaging";
    static constexpr std::string_view stagingPrefix = ".staging-";

    // A library that only reads and tidies the store (the widget extension,
    // the migrations); its requests fail.
    explicit ContentLibrary(SharedStore store);
    ContentLibrary(SharedStore store, ContentRemote remote);
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    const SharedStore& store() const { return store_; }
    ContentTransfers& transfers() { return transfers_; }
    const std::optional<ContentRemote>& remote() const { return remote_; }

    // The local clock requests are signed by; tests set a wrong one.
    void setClock(Clock clock);
    // The least pace of every transfer; tests set a quicker one.
    void setTransferPace(TransferPace pace) { pace_ = pace; }
    // Seconds added to the local clock when signing: the service's clock minus
    // ours as last measured, 0 until a request was refused for its time.
    double clockOffset() const;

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
    // The live version as the widgets read it, and when its pointer file was
    // last written (for receipts that name no version). No value when no
    // pointer names a version.
    std::optional<LiveVersion> liveVersion() const;

    // The folder of an installed version: the store's folder of that name when it
    // exists, else the older location's, and only when it holds "catalog.json".
    std::optional<std::filesystem::path> installedVersion(std::string_view version) const;

    // Whether the version in `folder` can host the performer: a well-formed
    // manifest, a catalog that loads, the performer among the version's
    // supported performers, and every file of its scenes and sprites present.
    // Only the live version's performer directory is installed for the process
    // on the way; asking about a staged or previewed version changes nothing.
    bool hasCompleteFiles(const Performer& performer, const std::filesystem::path& folder) const;
    // The same from a version's index files read before; installs nothing.
    bool hasCompleteFiles(const Performer& performer, const VersionIndex& index) const;
    // The version's playable performers that hasCompleteFiles holds for, in
    // their order, read in one pass; installs nothing.
    std::vector<Performer> performersWithCompleteFiles(const VersionIndex& index) const;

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

    // --- Requests to the content service ---

    // GETs `path` ("v1/manifest.json") signed with the corrected clock and
    // answers the body of a 200, a document of at most `maxDocumentBytes`
    // (objects go to their staging files with fetchObject). When the service
    // refuses the signing time (403 with a "Date" more than `clockTolerance`
    // away from our corrected clock) and `retry` is set, the clock offset is
    // measured anew and the request sent once more. Throws ContentError:
    // `offline` for a transport failure (its description), a transfer that
    // fell below the least pace (`timedOut`), a redirect off the service's
    // endpoint (`redirectedAway`) or an unexpected status ("HTTP 404", "HTTP
    // 302" after more than `maxRedirects` redirects),
    // `manifestChanged` for a 401, 403 or 409 whose JSON body has the error
    // "CONTENT_VERSION_CHANGED", `refused` for other 401, 403, 409, for 426
    // and for a document longer than `maxDocumentBytes`.
    QCoro::Task<QByteArray> fetch(std::string path, bool retry, CancellationToken token = {});
    // Redirects followed for one request; a longer chain is taken for a loop.
    static constexpr int maxRedirects = 5;
    // The service's "Date" header; no value when absent or unreadable.
    static std::optional<Date> serverDate(std::optional<std::string_view> text);

    // --- Objects ---

    // Every file listed by the ".manifest.json" of an installed version folder
    // (names not beginning with "."), by digest; a later folder wins. Paths are
    // not checked for existence: a transfer verifies what it copies.
    LocalFileIndex localFileIndex() const;

    // Brings one manifest file into `staging` at its path: from `localCopy`
    // when that holds exactly the listed bytes, else from the service, with
    // one recovery when the object is gone (404) or the service reports a new
    // version that still lists the same file. The body is written to its
    // file as it arrives and hashed on the way; a body or announced length
    // beyond the listed size is cut off there. The file stays only when its
    // size and digest are the listed ones (ContentError::damaged otherwise).
    // Throws the fetch's ContentError, FileError for the folder or the write.
    QCoro::Task<> fetchObject(ContentManifest::File file, std::string version, std::filesystem::path staging,
        std::optional<std::filesystem::path> localCopy, CancellationToken token = {});

    // Brings `entries` into `staging` with at most `maxTransfers` in flight, in
    // list order, each from its local copy in `localFiles` when there is one.
    // A transfer takes the next entry as soon as its body is in, while that
    // file is still being verified and ended. After each finished entry
    // `progress` receives (done + its manifest size) / total, at most 1. The
    // first failure, a `progress` that throws among them, cancels the
    // transfers still running, waits for them and their files to end and is
    // thrown; files already written stay for the caller to remove.
    QCoro::Task<> fetchObjects(std::vector<ContentManifest::File> entries, std::string version,
        std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total, Progress progress,
        CancellationToken token = {});

    // --- Sync and install ---

    // Brings the store up to the service's current version: when the live
    // version is that version and holds everything needed, only its
    // ".remote-manifest.json" is refreshed and there is no result. Otherwise
    // the needed files (the index files, the complete files of the chosen
    // performers, every supported performer's portrait) are fetched into a
    // fresh staging folder, other listed files copied from verified local
    // copies, the folder checked (`validate` for each chosen performer) and
    // installed: completing the live version in place when it is the same
    // version, else as the live version when there is none ("current.json")
    // or as the version of the next launch ("staged.json"). The result is the
    // version installed. Every failure after the staging folder exists
    // removes it; the live version and its pointers are never touched before
    // the installation step.
    //
    // A staged version's performer directory is never installed for the
    // running app: only a version that becomes live here replaces it.
    //
    // `live`, when given, holds the live version's index files as the
    // caller read them (the launch), so that the sync does not read them
    // again to learn whether the live version is the service's.
    QCoro::Task<std::optional<std::string>> sync(std::optional<std::string> preferred, bool includePublished,
        PerformerCheck validate, Progress progress, CancellationToken token = {},
        std::shared_ptr<const VersionIndex> live = {});
    // The same, answering with the installed version's index files as the
    // sync read them (in the version's folder in the store), so that whoever
    // reads the version next, the first download's housekeeping, reads
    // nothing again.
    struct SyncedVersion {
        std::string version;
        std::shared_ptr<const VersionIndex> index;
    };
    QCoro::Task<std::optional<SyncedVersion>> syncVersion(std::optional<std::string> preferred,
        bool includePublished, PerformerCheck validate, Progress progress, CancellationToken token = {},
        std::shared_ptr<const VersionIndex> live = {});

    // Whether the version folder holds every file its catalog requires (by
    // its remote manifest, else its installed one).
    bool isComplete(const std::filesystem::path& folder) const;
    // The same from a version's index files read before; installs nothing.
    bool isComplete(const VersionIndex& index) const;
    // Removes a staging folder; failures are ignored.
    void removeStaging(const std::filesystem::path& staging) const;

    // Adds one performer's missing files to the live version: fetched into a
    // staging folder (copied from verified local copies where possible),
    // tried with `validate`, then added to the live folder one file at a time,
    // each atomically, with its ".manifest.json" rewritten. Answers the live
    // version's index files as the install read them (its folder among
    // them), for the performer's cast to be loaded without reading them
    // again. Throws ContentError::refused when there is no live version, it
    // has no usable manifest or catalog, or does not offer the performer; the
    // transfers' errors otherwise.
    QCoro::Task<std::shared_ptr<const VersionIndex>> installPerformer(Performer performer, Progress progress,
        PerformerCheck validate, CancellationToken token = {});

    // Copies `entries` from `source` into the version folder `target`, each
    // checked against its size and digest (ContentError::damaged) and written
    // atomically, then rewrites the target's ".manifest.json" with `format`
    // and `version`, its files sorted by path, each path once.
    void addFiles(const std::vector<ContentManifest::File>& entries, const std::filesystem::path& source,
        const std::filesystem::path& target, std::int64_t format, const std::string& version) const;

    // --- Launch housekeeping ---

    // Run once per launch before the model starts, and after a first download:
    // removes leftover staging folders, honours a preview pin, promotes the
    // staged version, reads the live version's index files and makes its
    // performer directory the process's, and prunes version folders that
    // neither the live version nor a performer still in use needs. Never
    // follows a symbolic link; throws only CancelledError (a cancelled work).
    // No value when no installed version is live. With `readings` the live
    // version is read through them, so that what the caller read before is
    // not read again.
    std::optional<LiveContent> launchHousekeeping(VersionIndexes* readings = nullptr) const;
    // Whether performer `id`, in use by the local state, still needs files of
    // older versions (see launch-housekeeping.cpp); `live` holds the live
    // version's index files, none without a live version.
    bool needsOlderContent(
        const std::string& id, const std::set<std::string>& missingScenes, const VersionIndex* live) const;
    // Removes the live version's folder and the pointer and pin naming it.
    void discardCurrentContent() const;

    // Removes the downloaded files of retired performers that no local state
    // uses any more, inside the gate, on a worker.
    QCoro::Task<> pruneUnusedPerformers(CancellationToken token = {});

private:
    struct FetchQueue;
    struct SyncStaging;
    // The pointer file of that name that readers take: the store's when it
    // exists, else the older location's.
    std::filesystem::path pointerFile(std::string_view name) const;
    // Called once when a transfer's file is in its place (no failure) or
    // has failed, on whichever thread ended it.
    using FileEnded = std::function<void(std::exception_ptr failure)>;

    ContentRemote requireRemote() const;
    // The thread the transfers run on, made on first use.
    ContentNetworkThread& network();
    // One signed GET whose 200 body goes to `sink`, piece by piece, held to the
    // sink's limit, the least pace and the service's endpoint, following up to
    // `redirectsLeft` redirects within the endpoint. On the network thread.
    QCoro::Task<> receive(std::string path, bool retry, ReplySink& sink, CancellationToken token,
        int redirectsLeft = maxRedirects);
    // The object's body into `sink`, with fetchObject's one recovery. On the
    // network thread.
    QCoro::Task<> download(ContentManifest::File file, std::string version, ReplySink& sink, CancellationToken token);
    // fetchObject's work, on the network thread: ends once the body is in
    // (or the local copy made), while the file may still be being ended;
    // `ended` tells when it is, with the file's failure. A failed transfer
    // also throws its failure, before the file has ended.
    QCoro::Task<> transferObject(ContentManifest::File file, std::string version, std::filesystem::path staging,
        std::optional<std::filesystem::path> localCopy, CancellationToken token, FileEnded ended);
    // One of a fetch group's transfers: takes the next entry as soon as its
    // last one is received, while that one's file is still being ended.
    QCoro::Task<> runLane(std::string version, std::filesystem::path staging, std::shared_ptr<FetchQueue> queue);
    // fetchObjects' work, on the network thread; `report` gets the progress.
    QCoro::Task<> fetchGroup(std::vector<ContentManifest::File> entries, std::string version,
        std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total,
        std::function<void(double)> report, CancellationToken token);
    // The sync from the manifest to the last needed file, on the network
    // thread, so that no step waits for a busy interface thread.
    QCoro::Task<> stageVersion(std::shared_ptr<SyncStaging> staged, std::optional<std::string> preferred,
        bool includePublished, std::shared_ptr<const VersionIndex> live, std::function<void(double)> report,
        CancellationToken token);
    // Runs one of a sync's checks of the version the service publishes
    // (checkingStagedContent). A version it finds damaged is remembered, so
    // that a later sync that finds the service publishing the very same
    // version fails at once, rather than fetch it all again to fail the same
    // way; a mended version is fetched as any other.
    void checkPublishedVersion(const ContentManifest& manifest, const std::function<void()>& check);
    // Remembers the version as damaged when `error` says so; for a check
    // that ran on a content worker, which cannot reach the library.
    void rememberIfDamaged(const ContentManifest& manifest, const ContentError& error);
    bool isKnownDamaged(const ContentManifest& manifest) const;
    // Whether `folder` is the live version's folder; only its performer
    // directory may become the running app's.
    bool isLive(const std::filesystem::path& folder) const;
    // The version's catalog, installing its directory when it is live.
    ContentCatalog loadVersionCatalog(const std::filesystem::path& folder) const;
    void storeClockOffset(double offset);

    SharedStore store_;
    std::optional<ContentRemote> remote_;
    ContentTransfers transfers_;
    Clock clock_;
    TransferPace pace_;
    mutable std::mutex lock_; // guards offset_
    double offset_ = 0;
    mutable std::mutex damagedLock_; // guards damaged_
    std::optional<ContentManifest> damaged_;
    std::mutex networkLock_; // guards network_
    std::unique_ptr<ContentNetworkThread> network_;
};

} // namespace pellowmar
