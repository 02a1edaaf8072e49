#include "store/migration-file-operations.h"

#include "base/file.h"
#include "store/shared-store.h"

#include <cerrno>
#include <algorithm>
#include <system_error>
#include <vector>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwNotPermitted(const fs::path& path)
{
    throw FileError("follow a symbolic link or leave the container at", path, EPERM);
}

[[noreturn]] void throwError(const char* operation, const fs::path& path, const std::error_code& error)
{
    throw FileError(operation, path, error.value());
}

// The kind of the item itself, links not followed; not_found when nothing is
// there, none when it cannot be read.
fs::file_type kindOf(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_type::not_found)
        return fs::file_type::none;
    return status.type();
}

// Read as base/file reads every file: a FIFO or a device that took a regular
// file's place after it was looked at is refused rather than waited on.
bool sameContents(const fs::path& first, const fs::path& second)
{
    const std::size_t any = std::size_t(-1);
    FileInput a = FileInput::open(first, FollowLinks::no, any);
    FileInput b = FileInput::open(second, FollowLinks::no, any);
    if (a.sizeAtOpen() != b.sizeAtOpen())
        return false;
    static constexpr std::size_t chunk = 65536;
    std::vector<char> bufferA(chunk);
    std::vector<char> bufferB(chunk);
    for (;;) {
        const std::size_t count = a.read(bufferA.data(), chunk);
        if (count != b.read(bufferB.data(), chunk)
            || !std::equal(bufferA.begin(), bufferA.begin() + std::ptrdiff_t(count), bufferB.begin()))
            return false;
        if (count < chunk)
            return true;
    }
}

} // namespace

void rejectSymbolicLink(const fs::path& item)
{
    if (kindOf(item) == fs::file_type::symlink)
        throwNotPermitted(item);
}

void rejectSymbolicLinks(const fs::path& item)
{
    rejectSymbolicLink(item);
    const fs::file_type kind = kindOf(item);
    if (kind == fs::file_type::not_found)
        return;
    if (kind == fs::file_type::none)
        throw FileError("read the kind of", item, EIO);
    if (kind != fs::file_type::directory)
        return;

    std::error_code error;
    fs::recursive_directory_iterator walk(item, error);
    if (error)
        throwError("list", item, error);
    for (const fs::recursive_directory_iterator end; walk != end;) {
        const fs::path entry = walk->path();
        const fs::file_status status = walk->symlink_status(error);
        if (error)
            throwError("read the kind of", entry, error);
        if (status.type() == fs::file_type::symlink)
            throwNotPermitted(entry);
        walk.increment(error);
        if (error)
            throwError("list", entry, error);
    }
}

void ensureDirectory(const SharedStore& store, const fs::path& folder)
{
    const std::string root = store.root().generic_string();
    const std::string path = folder.generic_string();
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    if (!path.starts_with(prefix) || path.size() == prefix.size())
        throwNotPermitted(folder);
    rejectSymbolicLink(store.root());

    fs::path current = store.root();
    std::string_view rest = std::string_view(path).substr(prefix.size());
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty())
            continue;
        // A ".." part would climb back out of the root the prefix check vouched for.
        if (part == "..")
            throwNotPermitted(folder);
        current /= part;
        if (kindOf(current) == fs::file_type::symlink)
            throwNotPermitted(current);
    }
    createDirectories(folder);
}

void mergeDirectory(const fs::path& source, const fs::path& target)
{
    rejectSymbolicLinks(source);
    const fs::file_type sourceKind = kindOf(source);
    if (sourceKind == fs::file_type::not_found)
        return;
    rejectSymbolicLinks(target);
    const fs::file_type targetKind = kindOf(target);

    std::error_code error;
    if (targetKind == fs::file_type::not_found) {
        createDirectories(target.parent_path());
        fs::rename(source, target, error);
        if (error)
            throwError("move", source, error);
        return;
    }
    const bool sourceIsFolder = sourceKind == fs::file_type::directory;
    const bool targetIsFolder = targetKind == fs::file_type::directory;
    if (sourceIsFolder && targetIsFolder) {
        std::vector<fs::path> entries;
        fs::directory_iterator listing(source, error);
        if (error)
            throwError("list", source, error);
        for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
            if (error)
                throwError("list", source, error);
            entries.push_back(listing->path());
        }
        if (error)
            throwError("list", source, error);
        for (const fs::path& entry : entries)
            mergeDirectory(entry, target / entry.filename());
        fs::remove(source, error);
        if (error)
            throwError("remove", source, error);
        return;
    }
    // Only regular files are compared: a FIFO or a device never ends a read.
    const bool bothFiles = sourceKind == fs::file_type::regular && targetKind == fs::file_type::regular;
    if (bothFiles && sameContents(source, target)) {
        fs::remove(source, error);
        if (error)
            throwError("remove", source, error);
        return;
    }
    throw FileError("merge without overwriting", target, EEXIST);
}

} // namespace pellowmar
