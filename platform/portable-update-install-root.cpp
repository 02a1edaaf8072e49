#include "platform/portable-update-install-root.h"

#include "base/file.h"
#include "platform/portable-install-contents.h"

#include <array>
#include <cstdlib>
#include <vector>
#include <system_error>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// Folders of the system whose whole subtree no user install lives in. (/var and
// /run hold folders of users and of temporary files too; they themselves are
// refused as folders right under the root.)
constexpr std::array systemTrees {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/boot",
    "/dev", "/proc", "/sys"};

// The path with links resolved as far as it exists, without "." and ".." parts
// and without a trailing separator.
fs::path resolved(const fs::path& path)
{
    std::error_code error;
    const auto canonical = fs::weakly_canonical(path, error);
    auto normal = (error ? path : canonical).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

// Whether `inner` is `outer` or lies below it, part by part.
bool isWithin(const fs::path& inner, const fs::path& outer)
{
    auto part = inner.begin();
    for (const auto& outerPart : outer) {
        if (part == inner.end() || *part != outerPart)
            return false;
        ++part;
    }
    return true;
}

// The user's own folders that an install may lie in but never be nor hold:
// the home folder, ~/.local and the base folders of the desktop's layout, as
// the environment sets them and at their usual places.
std::vector<fs::path> userFolders(const fs::path& home)
{
    std::vector<fs::path> folders;
    if (!home.empty()) {
        for (const char* inside : {"", ".local", ".local/share", ".local/state", ".local/bin", ".config", ".cache"})
            folders.push_back(home / inside);
    }
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
             "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(variable);
        // The layout ignores a relative value, and so does this.
        if (value && fs::path(value).is_absolute())
            folders.emplace_back(value);
    }
    return folders;
}

std::optional<std::string> markerRefusal(const fs::path& root)
{
    std::string marker;
    try {
        marker = readFile(root / installMarkerName, FollowLinks::no, 256);
    } catch (const FileError& error) {
        return "it has no install marker (" + std::string(error.what()) + ")";
    }
    while (!marker.empty() && (marker.back() == '\n' || marker.back() == '\r' || marker.back() == ' '))
        marker.pop_back();
    if (marker != installMarkerIdentity)
        return "its install marker names another app";
    return std::nullopt;
}

} // namespace

std::optional<InstallRefusal> installRootRefusal(const fs::path& root, const fs::path& home)
{
    if (root.empty() || !root.is_absolute())
        return InstallRefusal::because("it is not an absolute folder");
    const auto folder = resolved(root);
    const auto parts = folder.relative_path();
    if (std::distance(parts.begin(), parts.end()) <= 1)
        return InstallRefusal::because("it is a system folder");
    for (const char* tree : systemTrees) {
        if (isWithin(folder, tree))
            return InstallRefusal::because("it is a system folder");
    }
    for (const fs::path& kept : userFolders(home)) {
        if (isWithin(resolved(kept), folder))
            return InstallRefusal::because("it is or holds the user's folder " + kept.string());
    }
    if (auto refusal = markerRefusal(folder))
        return InstallRefusal::because(std::move(*refusal));
    return foreignInstallContent(folder);
}

fs::path resolvedInstallRoot(const fs::path& root)
{
    return resolved(root);
}

void writeInstallMarker(const fs::path& folder)
{
    writeFileAtomically(folder / installMarkerName, std::string(installMarkerIdentity) + "\n");
}

} // namespace pellowmar
