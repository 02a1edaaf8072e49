/*
 * Checks that an unpacked archive is the release a signed feed item names: it reads the archive's
 * release file and compares its version, build and platform with the item's, returning a reason
 * for the log or nothing.
 */
#include "platform/portable-update-archive.h"

#include "base/file.h"
#include "base/json.h"

namespace pellowmar {

std::optional<std::string> archiveReleaseMismatch(const std::filesystem::path& folder, const UpdateFeedItem& item)
{
    std::string version;
    std::string build;
    std::string platform;
    // A file or JSON failure becomes the returned reason instead of escaping as an exception.
    try {
        // Links are not followed: the file must be the archive's own.
        const auto json = parseJson(readFile(folder / archiveReleaseFile, FollowLinks::no, 4096));
        const JsonReader release(json);
        version = release.required<std::string>("version");
        build = release.required<std::string>("build");
        platform = release.required<std::string>("platform");
    } catch (const FileError& error) {
        return "the archive has no readable release file (" + std::string(error.what()) + ")";
    } catch (const JsonError& error) {
        return "the archive's release file is malformed at '" + error.path() + "': " + error.reason();
    }
    // All three must match exactly: the right version with another build is still refused.
    if (version != item.item.displayVersion || build != item.item.buildString || platform != item.platform)
        return "the archive holds " + version + " (build " + build + ", " + platform + "), not the signed "
            + item.item.displayVersion + " (build " + item.item.buildString + ", " + item.platform + ")";
    return std::nullopt;
}

} // namespace pellowmar
