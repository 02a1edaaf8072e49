#include "platform/portable-install-contents.h"

#include "base/file.h"
#include "platform/portable-update-install-root.h"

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
    if (path.empty() || !path.is_relative())
        return false;
    for (const fs::path& part : path)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

std::optional<std::string> foreignInstallContent(const fs::path& root)
{
    std::string list;
    try {
        list = readFile(root / archiveFileList, FollowLinks::no, longestFileList);
    } catch (const FileError& error) {
        return "it has no readable list of its archive's files (" + std::string(error.what()) + ")";
    }
    std::set<fs::path> files {fs::path(installMarkerName)};
    std::set<fs::path> folders;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        const fs::path path(list.substr(start, end - start));
        start = end + 1;
        if (!isInside(path))
            return "the list of its archive's files names \"" + path.string() + "\", which is no path inside it";
        files.insert(path);
        for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path())
            folders.insert(folder);
    }
    std::error_code error;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(root);
        const fs::file_status status = entry->symlink_status(error);
        if (error)
            break;
        if (fs::is_directory(status) ? !folders.count(relative) : !files.count(relative))
            return "it holds " + relative.string() + ", which its archive did not put there";
    }
    if (error)
        return "what it holds cannot be read (" + error.message() + ")";
    return std::nullopt;
}

} // namespace pellowmar
