/*
 * Finds what an unpacked install folder holds that its archive did not put there. The archive's
 * file list, read without following links and capped in size, gives the expected files and every
 * folder above them. The folder is then walked, and each entry missing from those sets is named,
 * up to a limit. The result is a refusal naming the foreign entries, a refusal saying why the list
 * or folder could not be read, or nothing when every entry is accounted for.
 */
#include "platform/portable-install-contents.h"

#include "base/file.h"
#include "base/warning-log.h"
#include "platform/portable-update-install-root.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// Far more than the names of every file an archive of ours holds.
constexpr std::size_t longestFileList = 1024 * 1024;

// A path that names something inside the folder it is relative to.
bool isInside(const fs::path& path)
{
    // Empty and absolute paths are rejected, as is any path with a ".", ".." or empty part, such
    // as the one a trailing slash leaves, so no listed name can point outside the root.
    if (path.empty() || !path.is_relative())
        return false;
    for (const fs::path& part : path)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

std::optional<InstallRefusal> foreignInstallContent(const fs::path& root)
{
    std::string list;
    try {
        list = readFile(root / archiveFileList, FollowLinks::no, longestFileList);
    } catch (const FileError& error) {
        return InstallRefusal::because("it has no readable list of its archive's files (" + std::string(error.what()) + ")");
    }
    // The marker file is expected alongside whatever the list names.
    std::set<fs::path> files {fs::path(installMarkerName)};
    std::set<fs::path> folders;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        // The last line may lack a newline. On "a\nb\n", start reaches the size after "b", so no
        // empty name is read, but an empty line in the middle is refused.
        if (end == std::string::npos)
            end = list.size();
        const fs::path path(list.substr(start, end - start));
        start = end + 1;
        if (!isInside(path))
            return InstallRefusal::because("the list of its archive's files names \"" + logExcerpt(path.string(), 200)
                + "\", which is no path inside it");
        files.insert(path);
        for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path())
            folders.insert(folder);
    }
    InstallRefusal foreign;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(root);
        const fs::file_status status = entry->symlink_status(error);
        if (error)
            break;
        const bool folder = fs::is_directory(status);
        // Files and folders are matched separately, so a folder where a file was listed is
        // foreign. A symlink is read as itself and counts as a file.
        if (folder ? folders.count(relative) : files.count(relative))
            continue;
        if (foreign.foreignEntries.size() == namedForeignEntries) {
            foreign.moreForeignEntries = true;
            break;
        }
        foreign.foreignEntries.push_back(relative.string() + (folder ? "/" : ""));
        // A folder of someone else's is named once, as a whole.
        if (folder)
            entry.disable_recursion_pending();
    }
    if (foreign.foreignEntries.empty()) {
        if (error)
            return InstallRefusal::because("what it holds cannot be read (" + error.message() + ")");
        return std::nullopt;
    }
    // The order the walk met them in is the file system's; named in order,
    // the same folder reads the same each time.
    std::sort(foreign.foreignEntries.begin(), foreign.foreignEntries.end());
    foreign.reason = "it holds";
    for (const auto& name : foreign.foreignEntries)
        foreign.reason += (&name == &foreign.foreignEntries.front() ? " " : ", ") + logExcerpt(name, 200);
    foreign.reason += foreign.moreForeignEntries ? " and more, which its archive did not put there"
                                                 : ", which its archive did not put there";
    return foreign;
}

} // namespace pellowmar
