#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace pellowmar {

class ContentLibrary;
struct Performer;
class VersionIndex;

// Whether the version whose index files `index` holds can serve a launch with
// the performer the user last worked with (`performerID`; without it, or when
// the version cannot play it, the performer that fits the widgets' grid): that
// performer's files are complete, the folder holds every file its catalog
// requires, the performer of a desktop kept across an upgrade is complete, and
// so is the published desktop's performer when the version plays it. Reads
// the state files and asks the file system on the calling thread; never
// throws.
bool validateLaunchContent(
    const ContentLibrary& library, const VersionIndex& index, const std::optional<std::string>& performerID);

// The same for the version in `folder`, whose index files it reads first.
bool validateLaunchContent(const ContentLibrary& library, const std::filesystem::path& folder,
    const std::optional<std::string>& performerID);

// The performer a start on the version in `index` falls back to when the one
// the user last worked with cannot be served there: of the version's playable
// performers whose files are complete, the one that fits the widgets' grid
// (the first when none fits). None when no playable performer is complete.
std::optional<Performer> completeLaunchPerformer(const ContentLibrary& library, const VersionIndex& index);

// The performer a start on the version in `index` can be served with when the
// first download cannot complete what the launch content check asked for
// (the saved performer's files, the published desktop's or those of a
// desktop kept across an upgrade: it was refused, and trying again cannot
// mend that while the service publishes the same content):
// completeLaunchPerformer, when the version's own manifest lists every file
// its catalog needs. None otherwise. Reads on the calling thread; never
// throws.
std::optional<std::string> launchFallback(const ContentLibrary& library, const VersionIndex& index);

} // namespace pellowmar
