#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellowmar {

// A file-system operation that failed; the message names the operation, the path
// and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(std::string operation, std::filesystem::path path, int errorNumber);
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::filesystem::path path_;
    int errorNumber_;
};

enum class FollowLinks { yes, no };

// Writes the whole file or nothing: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target.
// Missing parent folders are created first. A crash at any instant leaves either
// the old file or the new one.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Something that writes whole files the way writeFileAtomically does. Stores
// that must keep an old file when a write fails write through one, so that a
// test can hand in a writer that fails.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Replaces the file whole or throws FileError and leaves it as it was.
    virtual void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const = 0;
};

// The writer of the real file system: writeFileAtomically.
const FileWriter& atomicFileWriter();

// Creates the folder and its missing parents; an existing folder is fine.
void createDirectories(const std::filesystem::path& path);

// Reads a whole file. With FollowLinks::no a symbolic link at the path itself is
// refused (ELOOP). A file larger than maxBytes is refused (EFBIG) before it is read.
std::string readFile(const std::filesystem::path& path, FollowLinks follow = FollowLinks::yes,
    std::size_t maxBytes = std::size_t(-1));

// As readFile, but a missing file (ENOENT) is no value rather than an error.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path,
    FollowLinks follow = FollowLinks::yes, std::size_t maxBytes = std::size_t(-1));

// True when `name`, joined to a folder, stays inside it: relative, not empty, no
// ".." part. Symbolic links are checked separately, where the files exist.
bool isContainedRelativePath(std::string_view name);

// True when `path` exists and, resolving symbolic links, lies inside `folder`.
bool resolvesInside(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace pellowmar
