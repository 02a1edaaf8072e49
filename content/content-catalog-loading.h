#pragma once
// Turning a content version folder into a verified catalog, and the questions
// asked about a version: which performers it holds completely, which of them
// this build can play, which wait for a newer build, and which manifest files
// one performer or the portraits need. Everything reads files synchronously on
// the calling thread.
#include "content/content-catalog.h"
#include "content/content-manifest.h"
#include "content/performer-directory.h"
#include "content/performer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

// Reads `catalogFile` ("catalog.json") and, beside it, the optional
// "stories.json" and "performer-scenes.json", and checks the scene pool: ids
// distinct within and across the three lists, every scene and its masks valid,
// keys distinct. With `installingDirectory` the version's performer directory
// then becomes the process-wide one. Reading and decoding errors are thrown
// unchanged (FileError, JsonError); a failed check or installation throws
// ProductError::invalidContent.
ContentCatalog loadContentCatalog(const std::filesystem::path& catalogFile, bool installingDirectory);

// The performers of the installed directory (or the built-in roster) whose
// sprite files and scene pictures are all listed in `files`, in list order.
std::vector<Performer> completePerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);
// Of the complete performers, those whose listing needs nothing this build
// lacks (or that have no listing), and the others.
std::vector<Performer> supportedPerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);
std::vector<Performer> unsupportedPerformers(const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);

// Runs `work`, which reads a version's performer directory, and turns what
// reading it throws (FileError, JsonError, PerformerDirectoryError) into
// ProductError::invalidContent, as an installation does.
void withDirectoryErrorsAsInvalidContent(const std::function<void()>& work);

// The supported performers and the portrait files as above, judged by a
// directory already read (PerformerDirectory::prepare) instead of the
// installed one: for a version whose files were read once, or that is not
// live yet (a download's staging folder), whose directory must not replace
// the running app's.
std::vector<Performer> supportedPerformers(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);
std::vector<Performer> unsupportedPerformers(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);
std::vector<ContentManifest::File> requiredFiles(const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);

// The supported (playable) or unsupported (awaiting an update) performers of
// the version in `versionFolder`, judged by the version's own manifest,
// catalog and performer directory. These queries are also asked of staged and
// previewed versions, so they read the version's directory without installing
// it: only an explicit installation changes what the running app plays. Any
// failure gives an empty list. Each call reads the version's files; a caller
// with several questions reads them once with VersionIndex.
std::vector<Performer> playablePerformers(const std::filesystem::path& versionFolder);
// The first of the version's manifests (".remote-manifest.json", then
// ".manifest.json") that reads, decodes and is well formed.
std::optional<ContentManifest> versionManifest(const std::filesystem::path& versionFolder);
std::vector<Performer> performersAwaitingUpdate(const std::filesystem::path& versionFolder);

// The manifest entries that belong to `performer`: the version's index files,
// its scene pictures and everything under its sprite folder, in manifest order.
std::vector<ContentManifest::File> sceneFiles(const Performer& performer, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files);

// The manifest entries needed to show every supported performer's portrait:
// its "portrait.png" when listed, else its sprite files; in manifest order.
std::vector<ContentManifest::File> requiredFiles(const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files);

// The capability ids a directory listing or a performance document may require
// of this build. The list lives here, below the performance documents, so that
// both checks read the same one.
const std::set<std::string>& directoryCapabilities();
// The ids of `requirements` outside directoryCapabilities(), in order.
std::vector<std::string> missingCapabilities(const std::vector<std::string>& requirements);

// The sprite files of a performer: its sprite folder and "manifest.json",
// "registration.json", "sprite-sheet-alpha.png", in this order.
std::vector<std::string> spriteFiles(const Performer& performer);
// Its sprite folder followed by "/portrait.png".
std::string portraitPath(const Performer& performer);

} // namespace pellowmar
