#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace pellowmar {

class ContentLibrary;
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

} // namespace pellowmar
