#pragma once
// The index files of one content version, read once: its manifest (the remote
// copy, else the installed one), its catalog with the story and performer
// scene listings, and its performer directory. The launch asks a version many
// questions (which performers it plays, whether one of them is complete,
// whether it holds every file its catalog requires, which performers wait for
// an update) and then loads its cast; each answer comes from this one reading,
// as the functions of content-catalog-loading.h and the content store give it
// from the files.
//
// A value, read on any thread and then only read: it never reads again and
// installs nothing by itself. A version whose files change on disk (a
// performer added to it) is read again by whoever needs the new files.
#include "content/content-catalog.h"
#include "content/content-manifest.h"
#include "content/performer-directory.h"
#include "content/performer.h"

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellowmar {

class VersionIndex {
public:
    // Reads the version in `folder`. What reading a file throws is kept and
    // answers the questions below as an unreadable file does; only a
    // cancelled work (CancelledError) is thrown.
    static VersionIndex read(const std::filesystem::path& folder);
    // Reads the version in `folder` by `manifest`, the version's manifest as
    // the service published it: a download's staging folder, which holds no
    // manifest copy yet.
    static VersionIndex read(const std::filesystem::path& folder, ContentManifest manifest);

    // The same reading for the same version's index files in `folder`: the
    // version's folder once its staging folder has become it, or the staging
    // folder of a performer's files for the live version. Nothing is read.
    VersionIndex in(const std::filesystem::path& folder) const;

    const std::filesystem::path& folder() const { return folder_; }
    // The first of the version's manifests that reads, decodes and is well
    // formed (versionManifest).
    const std::optional<ContentManifest>& manifest() const { return manifest_; }
    // Whether the catalog loaded; catalog() throws what loading it threw
    // (FileError, JsonError, ProductError::invalidContent) otherwise.
    bool hasCatalog() const { return reading_->catalog != nullptr; }
    const ContentCatalog& catalog() const;
    // The same catalog, for whoever keeps it longer than the reading: not
    // copied, for it may list tens of thousands of scenes.
    std::shared_ptr<const ContentCatalog> sharedCatalog() const;
    // The version's own performer directory, read by the rules of an
    // installation: throws what loading the catalog threw, or
    // ProductError::invalidContent for a directory that does not read.
    const PerformerDirectory::Contents& directory() const;

    // playablePerformers and performersAwaitingUpdate of the folder.
    std::vector<Performer> playablePerformers() const;
    std::vector<Performer> performersAwaitingUpdate() const;
    // ContentLibrary::hasCompleteFiles and isComplete of the folder, without
    // the installation of the live version's directory they make on the way.
    bool hasCompleteFiles(const Performer& performer) const;
    bool isComplete() const;
    // The playable performers that hasCompleteFiles holds for, in their
    // order, from one pass over the manifest and the catalog: a version may
    // list many performers and many files, and asking hasCompleteFiles of
    // each would read all of them again for every one.
    std::vector<Performer> performersWithCompleteFiles() const;

    // Whether installDirectory() would succeed.
    bool directoryInstallable() const;
    // Makes the version's performer directory the process-wide one, as
    // loading its catalog with the installation does: throws what loading the
    // catalog threw, or ProductError::invalidContent for a directory that
    // cannot be installed; a failure changes nothing.
    void installDirectory() const;

private:
    // Those of `candidates` every file of which that sceneFiles names is on
    // disk, in their order; each file is looked for once.
    std::vector<Performer> withFilesOnDisk(std::vector<Performer> candidates) const;

    // The index files as read, shared by the readings of one version in
    // several folders.
    struct Reading {
        std::shared_ptr<const ContentCatalog> catalog;
        std::exception_ptr catalogFailure;
        std::optional<PerformerDirectory::Prepared> directory;
    };

    static std::shared_ptr<const Reading> readIndexFiles(const std::filesystem::path& folder);
    // The version's own directory when it could be read, for the questions.
    const PerformerDirectory::Contents* readableDirectory() const;

    std::filesystem::path folder_;
    std::optional<ContentManifest> manifest_;
    std::shared_ptr<const Reading> reading_;
};

// The version folders one piece of work reads (the launch: the downloaded
// performers, housekeeping, the content check, the model's content), each
// read once, when first asked for. A value for that work alone, on one thread
// at a time; it knows nothing of a version's changes after the reading.
class VersionIndexes {
public:
    std::shared_ptr<const VersionIndex> of(const std::filesystem::path& folder);
    // Takes a reading made before as its folder's.
    void keep(std::shared_ptr<const VersionIndex> index);

private:
    std::map<std::filesystem::path, std::shared_ptr<const VersionIndex>> read_;
};

} // namespace pellowmar
